#include "PresetStorePaths.h"

#include <string>
#include <vector>

#include "CliApp.h"
#include "core/app/ProgramFolder.h"
#include "core/base/AppIdentity.h"
#include "core/catalog/PresetStore.h"
#include "core/catalog/PresetStoreFile.h"

namespace pellumar::cli {

int CheckPresetStores(const CliRequest& request, std::ostream& err)
{
    const std::string_view identity = kPlainTitle;
    // The store this run uses: the chosen file, or the per-user one (or the program folder's
    // while there is no per-user file).
    const PresetStoreLocation standard = DefaultPresetStoreLocation(ProgramFolder());
    const std::vector<std::string> inUse =
        request.presetsFile ? std::vector<std::string>{*request.presetsFile}
                            : std::vector<std::string>{standard.userPath, standard.fallbackPath};
    if (request.presetsFile) {
        const PresetStoreCheck check = CheckPresetStore(*request.presetsFile, identity, true);
        if (!check.writable) {
            err << "pellumar-cli: " << check.notice << "\n";
            return kExitUsage;
        }
    } else {
        const PresetStoreCheck check = CheckPresetStore(standard.userPath, identity, false);
        if (!check.notice.empty())
            err << "pellumar-cli: " << check.notice << "\n";
    }
    if (request.savePresets) {
        std::string why;
        const PresetLoadResult target = ProbePresets(*request.savePresets, identity, &why);
        if (target == PresetLoadResult::Unusable || target == PresetLoadResult::NotAFile) {
            err << "pellumar-cli: will not save the presets over '" << *request.savePresets
                << "': it " << why << "; it is left as it is\n";
            return kExitUsage;
        }
    }
    if (request.exportPresets) {
        const std::string& path = *request.exportPresets;
        std::string why;
        const PresetLoadResult target = ProbePresets(path, identity, &why);
        if (target == PresetLoadResult::Unusable || target == PresetLoadResult::NotAFile) {
            err << "pellumar-cli: Will not export the presets to '" << path << "': it " << why
                << "; it is left as it is.\n";
            return kExitUsage;
        }
        // The store in use holds every format's presets; an export over it would keep only
        // the exported ones. Refused whatever the path that leads to it, --overwrite or not.
        for (const std::string& store : inUse) {
            if (SameExistingFile(path, store)) {
                err << "pellumar-cli: Will not export the presets to '" << path
                    << "': it is the preset store in use ('" << store
                    << "'); it is left as it is.\n";
                return kExitUsage;
            }
        }
        if (target == PresetLoadResult::Loaded && !request.overwrite) {
            err << "pellumar-cli: Will not export the presets to '" << path
                << "': it holds presets already; it is left as it is (--overwrite replaces "
                   "it).\n";
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace pellumar::cli
