#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pellumar {

// How long after the first signal of a request further ones are the same request.
inline constexpr std::chrono::milliseconds kSameRequest{500};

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
// One request to end often comes as several signals at once: `timeout` signals the program and
// then its whole process group, the program included; a service manager may send SIGTERM and
// SIGHUP together; a wrapper may pass on the Ctrl+C the terminal gave the program too. So the
// signals that come within kSameRequest of a request's first signal, of any of the three kinds,
// are that request again: they go nowhere (neither to the handler nor to the default action,
// even when the handler changed meanwhile). One after that is a new request.
//
// Threads: SetHandler may be called from any thread; the handler runs on the signal thread.
class StopSignals {
public:
    // `signal` is the signal's number; `count` how many requests have arrived since the handler
    // was set, this one included (the signals of one request count once).
    using Handler = std::function<void(int signal, int count)>;

    // `sameRequest` is kSameRequest but in tests of the counting itself.
    explicit StopSignals(std::chrono::milliseconds sameRequest = kSameRequest);
    // Ends the signal thread and restores the calling thread's mask and the two dispositions.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether the signal thread runs. When it could not be made, the signals keep their default
    // actions (SIGPIPE and SIGXFSZ are still ignored).
    bool Listening() const { return m_thread.joinable(); }

    // Sets the handler (an empty one restores the default actions) and starts its count at 0.
    // Waits until a call of the earlier handler that is under way has returned, so what that
    // handler used may go once this returns. The handler must not call SetHandler. A signal is
    // timed when the signal thread takes it, so the handler of a first request returns at once:
    // a signal that waited while it ran would be timed late.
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

    // Used on the signal thread alone: when the last request's first signal came.
    const std::chrono::steady_clock::duration m_sameRequest;
    std::optional<std::chrono::steady_clock::time_point> m_requestStart;
};

}  // namespace pellumar
