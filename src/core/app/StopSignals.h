#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

namespace pellumar {

// The process's handling of the signals that ask it to end, shared by the window and the
// command line. SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by one thread
// of this object's own (through a signalfd), which hands each to the front end's handler: an
// ordinary thread, so the handler may lock, wait and call into the core. SIGPIPE and SIGXFSZ are
// ignored, so that writing to a closed pipe or past the file-size limit fails with an error the
// code reports (EPIPE, EFBIG) instead of killing the process.
//
// Make the one object of the process first thing in main, before any other thread exists:
// threads inherit the signal mask of the thread that makes them, and a thread made earlier
// would still take the signals with their default action. At most one object lives at a time.
// While no handler is set, a signal ends the process as its default action does.
//
// Threads: SetHandler may be called from any thread; the handler runs on the signal thread.
class StopSignals {
public:
    // `signal` is the signal's number; `count` how many of the three signals have arrived since
    // the handler was set, this one included.
    using Handler = std::function<void(int signal, int count)>;

    StopSignals();
    // Ends the signal thread and restores the calling thread's mask and the two dispositions.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether the signal thread runs. When it could not be made, the signals keep their default
    // actions (SIGPIPE and SIGXFSZ are still ignored).
    bool Listening() const { return m_thread.joinable(); }

    // Sets the handler (an empty one restores the default actions) and starts its count at 0.
    // Waits until a call of the earlier handler that is under way has returned, so what that
    // handler used may go once this returns. The handler must not call SetHandler.
    void SetHandler(Handler handler);

    // The object the process made, or null.
    static StopSignals* Current();

private:
    void Listen();
    void Deliver(int signal);

    sigset_t m_oldMask{};
    struct sigaction m_oldPipe {};
    struct sigaction m_oldFileSize {};
    int m_signalFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;

    std::mutex m_handlerMutex;
    Handler m_handler;
    int m_count = 0;
};

}  // namespace pellumar
