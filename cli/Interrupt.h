#pragma once

#include <chrono>

namespace pellumar {
class ConversionRun;
}

namespace pellumar::cli {

// How long a second stop signal waits for the workers to unwind before the process ends.
inline constexpr std::chrono::milliseconds kUnwindTime{2000};

// While it lives, the process's stop signals (SIGINT, SIGTERM, SIGHUP; see StopSignals) act on
// `run`: the first asks the run to stop (the items being converted end in error and the engine
// removes their partial outputs); a second one gives the workers up to kUnwindTime to unwind,
// each removing its temporary file as the engine abandons its item, and then ends the process at
// once with status 128 + the signal's number (130 for Ctrl+C), without the summary.
//
// A signal that comes after the run has ended counts the same way: the first changes nothing,
// a second one ends the process. Does nothing when the process has no StopSignals object. One at
// a time, made and destroyed on the main thread; the run must outlive it. Afterwards the signals
// act by default again.
class InterruptStopsRun {
public:
    explicit InterruptStopsRun(ConversionRun& run);
    ~InterruptStopsRun();
    InterruptStopsRun(const InterruptStopsRun&) = delete;
    InterruptStopsRun& operator=(const InterruptStopsRun&) = delete;
};

}  // namespace pellumar::cli
