#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vantrel/VantrelApi.h"

namespace pellumar::test {

// The real playback engine library, opened as the program opens it, for tests that talk to its
// C entry directly.
class PlayerEntry {
public:
    PlayerEntry();  // loads VANTREL_LIBRARY_PATH, identifies and initialises
    ~PlayerEntry();
    PlayerEntry(const PlayerEntry&) = delete;
    PlayerEntry& operator=(const PlayerEntry&) = delete;

    bool Loaded() const { return m_entry != nullptr; }
    int Call(int code, void* data, intptr_t arg) const;

    // What one play command reported.
    struct Event {
        int code = 0;
        double position = 0;  // position events
        intptr_t value = 0;   // pause events: the data itself
        std::thread::id thread;
    };
    struct Run {
        int result = -1;
        std::vector<Event> events;
        std::vector<int> Codes() const;
        std::vector<double> Positions() const;
        int Count(int code) const;
    };
    // Runs 201 on this thread with a recording callback; `onEvent` sees every event as it
    // comes (inside the callback, so it may call the entry).
    Run Play(const std::string& line,
             const std::function<void(const Event&)>& onEvent = nullptr) const;

    // Controls through the entry.
    int Seek(double seconds, int type) const;
    int Pause(int paused) const;
    int Stop() const;
    int Set(int property, intptr_t value) const;
    int GetInt(int property, int32_t& value) const;
    int GetPair(int property, int32_t& first, int32_t& second) const;
    int GetDuration(double& seconds) const;
    int GetAspect(float& aspect) const;

private:
    void* m_library = nullptr;
    VantrelEntryFunction m_entry = nullptr;
};

// " player", the path in quotes, `options` and the closing "-colorkey 0x100010", with the null
// video driver (no window, no sound).
std::string PlayerLine(const std::string& path, const std::string& options = "");

// Work for another thread, done in order: the tests' second thread for stop, pause and seek.
class Controller {
public:
    Controller();
    ~Controller();  // finishes the queued work
    void Post(std::function<void()> work);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::function<void()>> m_queue;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace pellumar::test
