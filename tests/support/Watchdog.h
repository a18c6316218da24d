#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pellumar::test {

// Bounds one operation of a test in time, so that a hang fails the test that names it instead
// of stalling the suite. Armed by the constructor, disarmed by the destructor (when the
// operation has returned). At `soft` it runs `stop` (the operation's own way of ending: a
// cancel flag, a stop command) and counts the bound as broken; if the operation has still not
// returned at `hard`, the process ends at once with a message naming `what`, since a thread
// that hangs cannot be taken back.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::milliseconds soft, std::function<void()> stop,
             std::chrono::milliseconds hard);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Whether the soft bound passed before the destructor ran.
    bool Fired() const;

private:
    void Watch();

    const std::string m_what;
    const std::chrono::milliseconds m_soft;
    const std::chrono::milliseconds m_hard;
    const std::function<void()> m_stop;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

}  // namespace pellumar::test
