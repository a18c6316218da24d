#include "core/app/StopSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace pellumar {

namespace {

std::atomic<StopSignals*> g_current{nullptr};

// The signals that ask the process to end.
sigset_t EndingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Ends the process as `signal`'s default action does, from a thread that has it blocked: the
// disposition goes back to the default, the signal is unblocked in this thread alone and raised
// at it. Whoever waits for the process sees it ended by the signal.
[[noreturn]] void EndAsByDefault(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action of the three ends the process
}

void Ignore(int signal, struct sigaction* old)
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, old);
}

}  // namespace

StopSignals::StopSignals(std::chrono::milliseconds sameRequest) : m_sameRequest(sameRequest)
{
    StopSignals* expected = nullptr;
    g_current.compare_exchange_strong(expected, this);

    Ignore(SIGPIPE, &m_oldPipe);
    Ignore(SIGXFSZ, &m_oldFileSize);

    const sigset_t set = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_oldMask);
    m_signalFd = signalfd(-1, &set, SFD_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_CLOEXEC);
    if (m_signalFd >= 0 && m_wakeFd >= 0) {
        try {
            m_thread = std::thread([this] { Listen(); });
        } catch (const std::system_error&) {
        }
    }
    if (!m_thread.joinable()) {
        // Nobody would take them: the signals keep their default actions.
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
}

StopSignals::~StopSignals()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        while (write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_signalFd >= 0)
        close(m_signalFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    sigaction(SIGPIPE, &m_oldPipe, nullptr);
    sigaction(SIGXFSZ, &m_oldFileSize, nullptr);
    StopSignals* expected = this;
    g_current.compare_exchange_strong(expected, nullptr);
}

StopSignals* StopSignals::Current()
{
    return g_current.load();
}

void StopSignals::SetHandler(Handler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
    m_count = 0;
}

void StopSignals::Listen()
{
    pollfd waiting[2] = {{m_signalFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (true) {
        if (poll(waiting, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiting[1].revents != 0)
            return;
        signalfd_siginfo info{};
        const ssize_t got = read(m_signalFd, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info))
            Deliver(static_cast<int>(info.ssi_signo));
        else if (got < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

void StopSignals::Deliver(int signal)
{
    // A signal soon after a request's first is that request again (see the class), whatever
    // the handler is now. The steady clock is CLOCK_MONOTONIC: setting the system's time moves
    // no window.
    const auto now = std::chrono::steady_clock::now();
    if (m_requestStart && now - *m_requestStart < m_sameRequest)
        return;
    m_requestStart = now;

    std::unique_lock lock(m_handlerMutex);
    if (!m_handler) {
        lock.unlock();
        EndAsByDefault(signal);
    }
    // Under the lock, so that SetHandler waits for this call to return. Nothing may unwind out
    // of this thread.
    try {
        m_handler(signal, ++m_count);
    } catch (...) {
    }
}

}  // namespace pellumar
