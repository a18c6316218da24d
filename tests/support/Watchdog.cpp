#include "support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace pellumar::test {

Watchdog::Watchdog(std::string what, std::chrono::milliseconds soft, std::function<void()> stop,
                   std::chrono::milliseconds hard)
    : m_what(std::move(what)), m_soft(soft), m_hard(hard), m_stop(std::move(stop))
{
    m_thread = std::thread([this] { Watch(); });
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}

bool Watchdog::Fired() const
{
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

void Watchdog::Watch()
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_done.wait_until(lock, start + m_soft, [this] { return m_finished; }))
        return;
    m_fired = true;
    lock.unlock();
    if (m_stop)
        m_stop();
    lock.lock();
    if (m_done.wait_until(lock, start + m_hard, [this] { return m_finished; }))
        return;
    std::fprintf(stderr, "FAILED: %s did not end within %lld s; the test ends here.\n",
                 m_what.c_str(), static_cast<long long>(m_hard.count() / 1000));
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace pellumar::test
