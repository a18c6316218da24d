#include "core/app/AfterRun.h"

#include <sys/stat.h>

#include "core/app/AppSettings.h"
#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"

namespace pellumar {

namespace {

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
    settings.sameAsInput = run.sameAsInput;
    settings.keepFolderStructure = run.keepFolderStructure;
    settings.overwrite = run.overwrite;
    settings.loudness = static_cast<int>(run.loudnessTarget);
    settings.loudnessAlbum = run.loudnessAlbum;
    if (!run.sameAsInput)
        settings.AddRecentFolder(run.outputFolder);
    settings.openOutputFolder = choices.openOutputFolder;
    settings.autoClose = choices.closeProgram;
    settings.autoShutdown = choices.shutDown;

    if (choices.shutDown)
        return actions.PowerOff() ? AfterRun::ShutDown : AfterRun::PowerOffRefused;
    if (choices.openOutputFolder) {
        std::string folder = run.outputFolder;
        if (run.sameAsInput) {
            folder.clear();
            if (!items.empty())
                folder = FolderPart(items.front()->outputPath);
        }
        if (IsFolder(folder))
            actions.OpenFolder(folder);
    }
    return choices.closeProgram ? AfterRun::Close : AfterRun::ShowResults;
}

}  // namespace pellumar
