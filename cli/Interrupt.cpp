#include "Interrupt.h"

#include <unistd.h>

#include "core/app/StopSignals.h"
#include "core/engine/ConversionRun.h"

namespace pellumar::cli {

InterruptStopsRun::InterruptStopsRun(ConversionRun& run)
{
    StopSignals* signals = StopSignals::Current();
    if (signals == nullptr)
        return;
    signals->SetHandler([&run](int signal, int count) {
        run.Stop();
        if (count < 2)
            return;
        static constexpr char kNote[] = "\npellumar-cli: quitting\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
        run.WaitForEnd(kUnwindTime);
        _exit(128 + signal);
    });
}

InterruptStopsRun::~InterruptStopsRun()
{
    if (StopSignals* signals = StopSignals::Current())
        signals->SetHandler({});
}

}  // namespace pellumar::cli
