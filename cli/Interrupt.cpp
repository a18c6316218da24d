#include "Interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "engine/ConversionRun.h"

namespace pellumar::cli {

namespace {

std::atomic<ConversionRun*> g_run{nullptr};
std::atomic<int> g_interrupts{0};
static_assert(std::atomic<ConversionRun*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kInterruptedStatus = 130;

void OnInterrupt(int)
{
    if (g_interrupts.fetch_add(1) > 0)
        _exit(kInterruptedStatus);
    if (ConversionRun* run = g_run.load())
        run->Stop();
}

sigset_t InterruptSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

InterruptStopsRun::InterruptStopsRun(ConversionRun& run)
{
    g_interrupts.store(0);
    g_run.store(&run);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

InterruptStopsRun::~InterruptStopsRun()
{
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
    g_run.store(nullptr);
}

InterruptsHeldBack::InterruptsHeldBack()
{
    const sigset_t set = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

InterruptsHeldBack::~InterruptsHeldBack()
{
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

}  // namespace pellumar::cli
