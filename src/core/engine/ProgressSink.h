#pragma once

#include <cstdint>
#include <string>

namespace pellumar {

// What one engine run reports while it converts. The binding forwards the engine's progress
// callback here; every call comes on the thread that started the run (the conversion worker),
// so an implementation hands things to the user interface through queued signals only.
class ProgressSink {
public:
    enum class TextKind {
        Message,  // a failure the user must read (a message box)
        Status,   // what the engine is doing or what it adapted (the status line)
    };

    virtual ~ProgressSink() = default;

    virtual void Started() = 0;
    virtual void Ended() = 0;
    // The run's length in milliseconds of output time, once known.
    virtual void Total(std::int64_t milliseconds) = 0;
    // How far the run is, in milliseconds of output time.
    virtual void Position(std::int64_t milliseconds) = 0;
    virtual void Text(TextKind kind, const std::string& text) = 0;
    // The output's size limit ended (or cut) it: its length is what the limit left, not short.
    virtual void SizeLimitReached() {}
    // Asked at least every 100 ms of work; true stops the run.
    virtual bool CancelRequested() = 0;
};

}  // namespace pellumar
