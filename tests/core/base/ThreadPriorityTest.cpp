#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/base/ThreadPriority.h"

namespace pellumar {
namespace {

int NiceOfThisThread()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Only the calling thread is lowered; the threads it starts inherit the value; a thread that is
// lower already stays where it is.
TEST(ThreadPriority, LowersOnlyTheCallingThreadAndItsLaterThreads)
{
    // The tests may themselves run under `nice`.
    const int mainBefore = NiceOfThisThread();
    const int expected = std::max(mainBefore, kBackgroundNice);
    int lowered = 0;
    int child = 0;
    std::thread([&] {
        EXPECT_TRUE(LowerThisThreadPriority());
        lowered = NiceOfThisThread();
        std::thread([&] { child = NiceOfThisThread(); }).join();
    }).join();
    EXPECT_EQ(lowered, expected);
    EXPECT_EQ(child, expected);
    EXPECT_EQ(NiceOfThisThread(), mainBefore);

    int kept = 0;
    std::thread([&] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 15), 0);
        ASSERT_EQ(NiceOfThisThread(), 15);
        EXPECT_TRUE(LowerThisThreadPriority());
        kept = NiceOfThisThread();
    }).join();
    EXPECT_EQ(kept, 15);
}

}  // namespace
}  // namespace pellumar
