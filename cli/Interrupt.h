#pragma once

#include <csignal>

namespace pellumar {
class ConversionRun;
}

namespace pellumar::cli {

// Ctrl+C (SIGINT) and SIGTERM while a run lasts: the first asks the run to stop (the items
// being converted end in error and the engine removes their partial outputs); a second one
// ends the process at once with status 130. The handler touches only lock-free atomics, the
// run's Stop (one atomic store) and _exit.
//
// One object at a time, made and destroyed on the main thread; the run must outlive it. The
// earlier handlers come back when it is destroyed.
class InterruptStopsRun {
public:
    explicit InterruptStopsRun(ConversionRun& run);
    ~InterruptStopsRun();
    InterruptStopsRun(const InterruptStopsRun&) = delete;
    InterruptStopsRun& operator=(const InterruptStopsRun&) = delete;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// Holds SIGINT and SIGTERM back from the calling thread while it lives. Threads started
// meanwhile inherit that mask and keep it, so the signals reach the main thread, never a
// worker in the middle of a system call. A signal arriving meanwhile is delivered when the
// object is destroyed.
class InterruptsHeldBack {
public:
    InterruptsHeldBack();
    ~InterruptsHeldBack();
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    sigset_t m_old{};
};

}  // namespace pellumar::cli
