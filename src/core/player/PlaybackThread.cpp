#include "core/player/PlaybackThread.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace pellumar {

namespace {

// How long Stop waits for the thread's end before it asks the engine again.
constexpr auto kStopRetry = std::chrono::milliseconds(20);

}  // namespace

PlaybackThread::~PlaybackThread()
{
    Stop();
}

std::uint64_t PlaybackThread::Start(Playback playback, EndedCallback ended)
{
    Stop();
    const std::uint64_t number = ++m_current;
    m_stop = std::move(playback.stop);
    {
        const std::lock_guard lock(m_mutex);
        m_ended = false;
        m_stopRequested = false;
    }
    try {
        m_thread =
            std::thread([this, number, play = std::move(playback.play), ended = std::move(ended)] {
                bool stopped = false;
                {
                    const std::lock_guard lock(m_mutex);
                    stopped = m_stopRequested;
                }
                if (!stopped && play)
                    play();
                {
                    const std::lock_guard lock(m_mutex);
                    m_ended = true;
                }
                m_changed.notify_all();
                if (ended)
                    ended(number);
            });
    } catch (const std::system_error&) {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        return 0;
    }
    return number;
}

bool PlaybackThread::Stop()
{
    if (!m_thread.joinable())
        return false;
    std::unique_lock lock(m_mutex);
    m_stopRequested = true;
    while (!m_ended) {
        lock.unlock();
        if (m_stop)
            m_stop();
        lock.lock();
        m_changed.wait_for(lock, kStopRetry, [this] { return m_ended; });
    }
    lock.unlock();
    m_thread.join();
    return true;
}

void PlaybackThread::Ended(std::uint64_t playback)
{
    if (playback != m_current || !m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_ended)
            return;
    }
    m_thread.join();
}

}  // namespace pellumar
