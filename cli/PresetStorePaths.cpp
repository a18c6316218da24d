#include "PresetStorePaths.h"

#include "CliApp.h"
#include "core/app/ProgramFolder.h"
#include "core/base/AppIdentity.h"
#include "core/catalog/PresetStore.h"

namespace pellumar::cli {

int CheckPresetStores(const CliRequest& request, std::ostream& err)
{
    const std::string_view identity = kPlainTitle;
    if (request.presetsFile) {
        const PresetStoreCheck check = CheckPresetStore(*request.presetsFile, identity, true);
        if (!check.writable) {
            err << "pellumar-cli: " << check.notice << "\n";
            return kExitUsage;
        }
    } else {
        const std::string user = DefaultPresetStoreLocation(ProgramFolder()).userPath;
        const PresetStoreCheck check = CheckPresetStore(user, identity, false);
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
        std::string why;
        const PresetLoadResult target = ProbePresets(*request.exportPresets, identity, &why);
        if (target == PresetLoadResult::Unusable || target == PresetLoadResult::NotAFile) {
            err << "pellumar-cli: Will not export the presets to '" << *request.exportPresets
                << "': it " << why << "; it is left as it is.\n";
            return kExitUsage;
        }
    }
    return kExitOk;
}

}  // namespace pellumar::cli
