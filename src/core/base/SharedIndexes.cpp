#include "core/base/SharedIndexes.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace pellumar {

void ForEachIndexShared(std::size_t count, unsigned threads,
                        const std::function<void(std::size_t)>& work, const std::atomic<bool>* stop)
{
    std::atomic<std::size_t> next{0};
    const auto take = [&] {
        while (stop == nullptr || !stop->load()) {
            const std::size_t index = next.fetch_add(1);
            if (index >= count)
                return;
            work(index);
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count);
    for (std::size_t k = 1; k < wanted; ++k) {
        try {
            helpers.emplace_back(take);
        } catch (const std::system_error&) {
            break;  // fewer helpers; this thread works too
        }
    }
    take();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace pellumar
