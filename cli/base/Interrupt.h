#pragma once

#include <chrono>
#include <functional>

namespace pellumar {
class ConversionRun;
}

namespace pellumar::cli {

// How long a second stop signal waits for the workers to unwind before the process ends.
inline constexpr std::chrono::milliseconds kUnwindTime{2000};

// While it lives, the process's stop signals (SIGINT, SIGTERM, SIGHUP; see StopSignals) stop
// the work in two steps: the first request calls `stop`; a second one (a signal at least
// kSameRequest after the first: those sooner are the first again) writes
// "pellumar-cli: quitting", calls `unwind` with kUnwindTime (which returns once the work has
// unwound or the time is up) and ends the process at once with status 128 + the signal's
// number. Both run on the signal thread. Does nothing when the process has no StopSignals
// object; one at a time, made and destroyed on the main thread. Afterwards the signals act by
// default again.
class InterruptStops {
public:
    InterruptStops(std::function<void()> stop,
                   std::function<void(std::chrono::milliseconds)> unwind);
    ~InterruptStops();
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;
};

// While it lives, the process's stop signals (SIGINT, SIGTERM, SIGHUP; see StopSignals) act on
// `run`: the first request asks the run to stop (the items being converted end in error and the
// engine removes their partial outputs); a second one gives the workers up to kUnwindTime to
// unwind, each removing its temporary file as the engine abandons its item, and then ends the
// process at once with status 128 + the signal's number (130 for Ctrl+C), without the summary.
// A second request is a signal at least kSameRequest after the first: `timeout` signals the
// program and then its process group, the program included, and the two are one request.
//
// A signal that comes after the run has ended counts the same way: the first changes nothing,
// a second one ends the process. Does nothing when the process has no StopSignals object. One at
// a time, made and destroyed on the main thread; the run must outlive it. Afterwards the signals
// act by default again.
class InterruptStopsRun {
public:
    explicit InterruptStopsRun(ConversionRun& run);

private:
    InterruptStops m_stops;
};

}  // namespace pellumar::cli
