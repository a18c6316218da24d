/*
 * Writes the choices of a finished run back into the settings, then carries out the chosen
 * follow-up and tells the caller how to go on. Shutting down comes first and rules out the other
 * two; otherwise the output folder may be opened before the program closes or shows its results.
 */
#include "engine/AfterRun.h"

#include <sys/stat.h>

#include "app/AppSettings.h"
#include "engine/ConversionItem.h"
#include "engine/ConversionRun.h"

namespace pellumar {

namespace {

// Follows symbolic links; an empty or unreachable path is no folder.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

AfterRun FinishRun(AppSettings& settings, const RunSettings& run,
                   const std::vector<ConversionItem*>& items, const AfterRunChoices& choices,
                   AfterRunActions& actions)
{
    // The settings are updated before any action, so they hold the choices on every return path, a
    // refused power-off included.
    settings.sameAsInput = run.sameAsInput;
    settings.overwrite = run.overwrite;
    if (!run.sameAsInput)
        settings.AddRecentFolder(run.outputFolder);
    settings.openOutputFolder = choices.openOutputFolder;
    settings.autoClose = choices.closeProgram;
    settings.autoShutdown = choices.shutDown;

    if (choices.shutDown)
        return actions.PowerOff() ? AfterRun::ShutDown : AfterRun::PowerOffRefused;
    if (choices.openOutputFolder) {
        std::string folder = run.outputFolder;
        // With outputs beside their inputs there is no single folder, so the first item's stands
        // for the run: /out/a.avi gives /out and /a.avi gives /. An empty list leaves the folder
        // empty, and IsFolder then keeps anything from being opened.
        if (run.sameAsInput) {
            folder.clear();
            if (!items.empty()) {
                const std::string& output = items.front()->outputPath;
                const std::size_t slash = output.rfind('/');
                if (slash != std::string::npos)
                    folder = slash == 0 ? "/" : output.substr(0, slash);
            }
        }
        if (IsFolder(folder))
            actions.OpenFolder(folder);
    }
    return choices.closeProgram ? AfterRun::Close : AfterRun::ShowResults;
}

}  // namespace pellumar
