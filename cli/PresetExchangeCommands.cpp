#include "PresetExchangeCommands.h"

#include <vector>

#include "CliApp.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetExchange.h"

namespace pellumar::cli {

int ImportPresetsInto(MediaCatalogue& catalogue, const std::string& path, std::ostream& out,
                      std::ostream& err)
{
    const std::string& store = catalogue.StoreLocation().userPath;
    if (store.empty() || !catalogue.StoreCheck().writable) {
        err << "pellumar-cli: Cannot import presets: the preset store '" << store
            << "' cannot be written.\n";
        return kExitFailed;
    }
    PresetImport imported = ImportPresets(catalogue, path, CatalogueNames(catalogue));
    if (!imported.error.empty()) {
        err << "pellumar-cli: " << imported.error << "\n";
        return kExitUsage;
    }
    for (ImportedPresets& list : imported.formats) {
        for (auto& preset : list.presets)
            list.format->Presets().push_back(std::move(preset));
    }
    // Told as imported only once the store holds them.
    std::string why;
    if (!catalogue.SavePresets(&why)) {
        err << "pellumar-cli: Cannot write the imported presets to the preset store '" << store
            << "': it " << why << ".\n";
        return kExitFailed;
    }
    out << ImportSummary(imported) << "\n";
    return kExitOk;
}

int ExportPresetsFrom(const MediaCatalogue& catalogue, const OutputFormat* only,
                      const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<ExportList> lists;
    for (const OutputFormat* format : catalogue.Formats()) {
        if (only != nullptr && only != format)
            continue;
        ExportList& list = lists.emplace_back();
        list.format = format;
        list.defaultPreset = format->DefaultPreset();
        for (const auto& preset : format->Presets())
            list.presets.push_back(preset.get());
    }
    const PresetExport result = ExportPresets(catalogue, path, lists);
    switch (result.result) {
        case PresetWriteResult::Written:
            out << "Exported " << result.presets << (result.presets == 1 ? " preset" : " presets")
                << " to '" << path << "'.\n";
            return kExitOk;
        case PresetWriteResult::Refused:
            err << "pellumar-cli: " << result.error << "\n";
            return kExitUsage;
        case PresetWriteResult::Failed:
            break;
    }
    err << "pellumar-cli: " << result.error << "\n";
    return kExitFailed;
}

}  // namespace pellumar::cli
