#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace pellumar {

// Calls `work(index)` once for every index below `count`, on up to `threads` threads, the
// calling one included, each taking the next index as it becomes free; returns when every
// call has returned. With `stop` given, no index is taken once it is set. A thread that cannot
// be started leaves its share to the others. `work` must be safe to call from several threads
// at once for different indexes.
void ForEachIndexShared(std::size_t count, unsigned threads,
                        const std::function<void(std::size_t)>& work,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace pellumar
