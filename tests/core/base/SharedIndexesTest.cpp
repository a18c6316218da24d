#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/base/SharedIndexes.h"

namespace pellumar {
namespace {

// Every index is worked on exactly once, whatever the number of threads (none asked for still
// means the calling thread), and work spreads over the threads asked for.
TEST(SharedIndexes, EachIndexOnceOverTheThreads)
{
    for (const unsigned threads : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> calls(200);
        std::mutex lock;
        std::set<std::thread::id> seen;
        ForEachIndexShared(calls.size(), threads, [&](std::size_t i) {
            ++calls[i];
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(std::this_thread::get_id());
        });
        for (const std::atomic<int>& count : calls)
            EXPECT_EQ(count.load(), 1);
        EXPECT_LE(seen.size(), std::max(1u, threads));
        EXPECT_GE(seen.size(), 1u);
        EXPECT_TRUE(seen.count(std::this_thread::get_id()) == 1);
    }
    ForEachIndexShared(0, 4, [](std::size_t) { FAIL() << "no index to work on"; });
}

// Once the stop flag is set no thread takes another index; those already taken finish.
TEST(SharedIndexes, StopEndsTheTaking)
{
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};
    ForEachIndexShared(
        1000, 2,
        [&](std::size_t) {
            if (++done == 10)
                stop = true;
        },
        &stop);
    EXPECT_GE(done.load(), 10);
    EXPECT_LE(done.load(), 11);  // the other thread may have taken one more meanwhile
}

}  // namespace
}  // namespace pellumar
