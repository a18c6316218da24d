// The playback thread, with a playback of the test's own that blocks at a gate until it is
// stopped: a stop while it plays ends it, a stop the engine did not see is sent again, a stop
// right after the start ends it whenever it comes, and only the current playback's end joins.
#include "core/player/PlaybackThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pellumar {
namespace {

// A playback that waits at a gate: it enters, then returns once stopped `stopsNeeded` times
// (a stop that arrives while it has not yet "reached the engine" is lost, as the engine's
// would be).
class GatedPlayback {
public:
    explicit GatedPlayback(int stopsNeeded = 1) : m_stopsNeeded(stopsNeeded) {}

    PlaybackThread::Playback Make()
    {
        return {[this] { Play(); }, [this] { Stop(); }};
    }
    void WaitUntilPlaying()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_playing; });
    }
    int Plays() const { return m_plays.load(); }
    int Stops() const { return m_stops.load(); }

private:
    void Play()
    {
        std::unique_lock lock(m_mutex);
        ++m_plays;
        m_playing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_seen >= m_stopsNeeded; });
        m_playing = false;
    }
    void Stop()
    {
        const std::lock_guard lock(m_mutex);
        ++m_stops;
        if (m_playing)
            ++m_seen;
        m_changed.notify_all();
    }

    const int m_stopsNeeded;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_playing = false;
    int m_seen = 0;
    std::atomic<int> m_plays{0};
    std::atomic<int> m_stops{0};
};

TEST(PlaybackThread, StopEndsAPlaybackAndJoinsItsThread)
{
    for (const int stopsNeeded : {1, 3}) {
        SCOPED_TRACE(stopsNeeded);
        GatedPlayback playback(stopsNeeded);
        PlaybackThread thread;
        std::atomic<std::uint64_t> ended{0};
        const std::uint64_t number =
            thread.Start(playback.Make(), [&](std::uint64_t n) { ended.store(n); });
        ASSERT_NE(number, 0u);
        playback.WaitUntilPlaying();
        EXPECT_TRUE(thread.Running());
        EXPECT_TRUE(thread.Stop());
        EXPECT_FALSE(thread.Running());
        EXPECT_EQ(ended.load(), number);
        EXPECT_EQ(playback.Plays(), 1);
        // An engine that needs the request again gets it again.
        EXPECT_GE(playback.Stops(), stopsNeeded);
        EXPECT_FALSE(thread.Stop());  // nothing left to stop
    }
}

TEST(PlaybackThread, AStopRightAfterTheStartAlwaysEndsIt)
{
    // Starts stopped at once: whether the thread had begun, was about to reach the engine (the
    // stop then lost and sent again) or had not begun (then it plays nothing), Stop returns
    // with the thread joined.
    GatedPlayback playback;
    PlaybackThread thread;
    for (int i = 0; i < 50; ++i) {
        thread.Start(playback.Make(), {});
        EXPECT_TRUE(thread.Stop());
        EXPECT_FALSE(thread.Running());
    }
    EXPECT_LE(playback.Plays(), 50);
}

TEST(PlaybackThread, OnlyTheCurrentPlaybacksEndJoins)
{
    GatedPlayback first;
    GatedPlayback second;
    PlaybackThread thread;
    std::mutex mutex;
    std::vector<std::uint64_t> ends;
    const auto note = [&](std::uint64_t n) {
        const std::lock_guard lock(mutex);
        ends.push_back(n);
    };
    const std::uint64_t one = thread.Start(first.Make(), note);
    first.WaitUntilPlaying();
    // A new start stops the first playback; the first one's late end is then stale.
    const std::uint64_t two = thread.Start(second.Make(), note);
    EXPECT_NE(one, two);
    second.WaitUntilPlaying();
    thread.Ended(one);
    EXPECT_TRUE(thread.Running());
    EXPECT_TRUE(thread.Stop());
    thread.Ended(two);  // already joined by Stop: nothing to do
    const std::lock_guard lock(mutex);
    EXPECT_EQ(ends, (std::vector<std::uint64_t>{one, two}));
}

TEST(PlaybackThread, APlaybackThatEndsByItselfIsJoinedByItsEnd)
{
    PlaybackThread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t ended = 0;
    const std::uint64_t number = thread.Start({[] {}, [] {}}, [&](std::uint64_t n) {
        const std::lock_guard lock(mutex);
        ended = n;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ended != 0; });
    }
    thread.Ended(number);
    EXPECT_FALSE(thread.Running());
}

}  // namespace
}  // namespace pellumar
