#include "base/Interrupt.h"

#include <unistd.h>

#include "core/app/StopSignals.h"
#include "core/engine/ConversionRun.h"

namespace pellumar::cli {

InterruptStops::InterruptStops(std::function<void()> stop,
                               std::function<void(std::chrono::milliseconds)> unwind)
{
    StopSignals* signals = StopSignals::Current();
    if (signals == nullptr)
        return;
    signals->SetHandler(
        [stop = std::move(stop), unwind = std::move(unwind)](int signal, int count) {
            stop();
            if (count < 2)
                return;
            static constexpr char kNote[] = "\npellumar-cli: quitting\n";
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
            unwind(kUnwindTime);
            _exit(128 + signal);
        });
}

InterruptStops::~InterruptStops()
{
    if (StopSignals* signals = StopSignals::Current())
        signals->SetHandler({});
}

InterruptStopsRun::InterruptStopsRun(ConversionRun& run)
    : m_stops([&run] { run.Stop(); },
              [&run](std::chrono::milliseconds limit) { run.WaitForEnd(limit); })
{
}

}  // namespace pellumar::cli
