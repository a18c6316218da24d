// The process's stop signals, in this process: each of the three reaches the handler on the
// signal thread, counted, while every other thread keeps them blocked; the signals soon after a
// request's first are that request; without a handler a signal ends the process as by default;
// SIGPIPE and SIGXFSZ are ignored while the object lives. The object is made before any other
// thread of the test, as main makes it.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app/StopSignals.h"

namespace pellumar {
namespace {

// What the handler saw.
struct Calls {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, int>> seen;  // signal, count
    std::vector<std::thread::id> threads;

    StopSignals::Handler Handler()
    {
        return [this](int signal, int count) {
            std::lock_guard lock(mutex);
            seen.emplace_back(signal, count);
            threads.push_back(std::this_thread::get_id());
            arrived.notify_all();
        };
    }

    bool WaitFor(std::size_t calls)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10),
                                [&] { return seen.size() >= calls; });
    }
};

sighandler_t Disposition(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

bool Blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

// Whether `signal` waits in this process's shared pending set: the signal thread has not taken
// it yet.
bool Pending(int signal)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// Sends `signal` to this process and waits until the signal thread has taken it (false after
// ten seconds: a guard against a hang only). What it does with it may still be under way.
bool SendAndWaitUntilTaken(int signal)
{
    if (kill(getpid(), signal) != 0)
        return false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Pending(signal)) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(StopSignals, EachStopSignalReachesTheHandlerOnTheSignalThread)
{
    // Every signal a request of its own, however soon after another it comes.
    const StopSignals signals{std::chrono::milliseconds(0)};
    ASSERT_TRUE(signals.Listening());
    EXPECT_EQ(StopSignals::Current(), &signals);
    Calls calls;
    StopSignals* current = StopSignals::Current();
    current->SetHandler(calls.Handler());

    // A thread made now keeps the three blocked, so none of them lands in it.
    bool blockedInWorker = false;
    std::thread([&] {
        blockedInWorker = Blocked(SIGINT) && Blocked(SIGTERM) && Blocked(SIGHUP);
    }).join();
    EXPECT_TRUE(blockedInWorker);

    const int sent[] = {SIGINT, SIGTERM, SIGHUP};
    for (std::size_t i = 0; i < std::size(sent); ++i) {
        ASSERT_EQ(kill(getpid(), sent[i]), 0);
        ASSERT_TRUE(calls.WaitFor(i + 1)) << sent[i];
    }
    EXPECT_EQ(calls.seen,
              (std::vector<std::pair<int, int>>{{SIGINT, 1}, {SIGTERM, 2}, {SIGHUP, 3}}));
    EXPECT_NE(calls.threads[0], std::this_thread::get_id());

    // A new handler counts afresh.
    Calls later;
    current->SetHandler(later.Handler());
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_TRUE(later.WaitFor(1));
    EXPECT_EQ(later.seen, (std::vector<std::pair<int, int>>{{SIGTERM, 1}}));
    current->SetHandler({});
}

// The signals of any kind that come soon after a request's first (here within an hour) are that
// request: the handler sees the first alone. Once the handler is gone they still go nowhere, so
// the process lives on (a signal acting by default would end it). Ending the object joins the
// signal thread, so every signal taken before has been dealt with when the calls are read. In a
// child process, which would otherwise be the one to end.
TEST(StopSignals, SignalsSoonAfterARequestsFirstAreThatRequest)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Calls calls;
        std::optional<StopSignals> signals(std::in_place, std::chrono::hours(1));
        signals->SetHandler(calls.Handler());
        if (kill(getpid(), SIGINT) != 0 || !calls.WaitFor(1))
            _exit(10);
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            if (!SendAndWaitUntilTaken(signal))
                _exit(11);
        }
        signals->SetHandler({});
        if (!SendAndWaitUntilTaken(SIGTERM))
            _exit(12);
        signals.reset();
        const bool once = calls.seen == std::vector<std::pair<int, int>>{{SIGINT, 1}};
        _exit(once ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 13: the handler saw more than the first signal.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal that comes once the window after the request's first has passed is a second
// request. The first was timed before the handler saw it, so the window has passed once it has
// here after the handler's call.
TEST(StopSignals, ASignalAfterTheWindowIsASecondRequest)
{
    constexpr std::chrono::milliseconds kWindow(100);
    const StopSignals signals{kWindow};
    Calls calls;
    StopSignals::Current()->SetHandler(calls.Handler());
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    ASSERT_TRUE(calls.WaitFor(1));
    const auto seen = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - seen < kWindow)
        std::this_thread::yield();
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(calls.seen, (std::vector<std::pair<int, int>>{{SIGINT, 1}, {SIGTERM, 2}}));
    StopSignals::Current()->SetHandler({});
}

TEST(StopSignals, WriteErrorSignalsAreIgnoredWhileTheObjectLives)
{
    const sighandler_t pipeBefore = Disposition(SIGPIPE);
    const sighandler_t sizeBefore = Disposition(SIGXFSZ);
    {
        const StopSignals signals;
        EXPECT_EQ(Disposition(SIGPIPE), SIG_IGN);
        EXPECT_EQ(Disposition(SIGXFSZ), SIG_IGN);
        EXPECT_TRUE(Blocked(SIGHUP));
        // Sent to the process, neither ends it.
        ASSERT_EQ(kill(getpid(), SIGPIPE), 0);
        ASSERT_EQ(kill(getpid(), SIGXFSZ), 0);
    }
    EXPECT_EQ(Disposition(SIGPIPE), pipeBefore);
    EXPECT_EQ(Disposition(SIGXFSZ), sizeBefore);
    EXPECT_FALSE(Blocked(SIGHUP));
    EXPECT_EQ(StopSignals::Current(), nullptr);
}

// Without a handler (before the front end takes the signals, or after) a signal ends the process
// as it would without the object: the parent sees the process killed by that signal.
TEST(StopSignals, WithoutAHandlerASignalActsByDefault)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const StopSignals signals;
            kill(getpid(), signal);
            sleep(10);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

}  // namespace
}  // namespace pellumar
