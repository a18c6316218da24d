#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "kestrum/KestrumApi.h"

namespace kestrum {

// Talks to the caller's progress callback for one run, on the run's thread. Without a
// callback every call does nothing and the run is never cancelled. Position reports and cancel
// queries are spaced out in time so that the callback costs nothing measurable.
class Reporter {
public:
    explicit Reporter(KestrumProgressFunction callback) : m_callback(callback) {}

    void Started();
    void Ended();
    void Total(std::int64_t milliseconds);
    // Reports the position when 100 ms have passed since the last report, or when `force`.
    void Position(std::int64_t milliseconds, bool force = false);
    void Status(const std::string& text);
    // The output was ended (or cut) by its size limit of `bytes`.
    void SizeLimitReached(std::int64_t bytes);
    void Message(const std::string& text);

    // Asks the callback whether to stop, at most every 50 ms; once true, stays true.
    bool Cancelled();
    // True once a cancel query said so; asks nothing.
    bool WasCancelled() const { return m_cancelled; }
    // While quiet, status texts are not passed on (a further pass over the same range, whose
    // notes the first one gave already); positions and cancel queries still are.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
    using Clock = std::chrono::steady_clock;

    int Call(int code, int value, intptr_t arg) const;

    KestrumProgressFunction m_callback;
    bool m_cancelled = false;
    bool m_quiet = false;
    Clock::time_point m_lastQuery{};
    Clock::time_point m_lastPosition{};
    std::int64_t m_position = -1;
};

}  // namespace kestrum
