#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pellumar {

// Runs one playback at a time on a thread of its own: the playback (CPlaybackControl::Play)
// blocks there in the engine while the user-interface thread goes on. Each playback gets a number;
// the callback handed to Start is called on the playback thread, with that number, once Play has
// returned, so the owner can hand it over to its own thread and join there (Ended).
//
// A stop can come before the playback thread has reached the engine, or while it is between
// two engine calls: the engine would not see it. Stop therefore marks the playback stopped (a
// thread that has not begun does not play at all) and repeats the engine's stop until the
// thread has ended, waiting for that end on a condition rather than sleeping.
//
// Threads: Start, Stop, Ended and the destructor on the owner's thread only.
class PlaybackThread {
public:
    using EndedCallback = std::function<void(std::uint64_t playback)>;
    // The playback itself, on the playback thread, and the engine's stop, on the owner's; the
    // stop must not wait for the playback thread.
    struct Playback {
        std::function<void()> play;
        std::function<void()> stop;
    };

    PlaybackThread() = default;
    // Stops a running playback and joins its thread.
    ~PlaybackThread();
    PlaybackThread(const PlaybackThread&) = delete;
    PlaybackThread& operator=(const PlaybackThread&) = delete;

    // Starts `playback.play` on a new thread after stopping the previous playback; `ended` is
    // called on the playback thread when it returns. Returns the playback's number, or 0 when
    // no thread can be made.
    std::uint64_t Start(Playback playback, EndedCallback ended);
    // Asks the running playback to end and waits until its thread has ended, then joins it.
    // Returns false when there was no playback thread to stop.
    bool Stop();
    // After the ended callback of `playback`: joins its thread, when it is still the current
    // one (a later Start or a Stop has joined it otherwise).
    void Ended(std::uint64_t playback);

    // Whether a playback thread has been started and not yet joined.
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
    std::function<void()> m_stop;
    std::uint64_t m_current = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = true;           // the current thread has left Play (under m_mutex)
    bool m_stopRequested = false;  // the current playback is to end (under m_mutex)
};

}  // namespace pellumar
