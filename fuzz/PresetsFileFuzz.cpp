// A presets file from anywhere: as the store named with --presets-file (read into a catalogue,
// never renamed or replaced when it is no store) and as a file to import. An import gives
// names of at most 63 bytes, unique in their format's list, never more presets to a list than
// the limit, and counts that add up; the imported presets exported and imported again come back
// with the same names. Nothing but the input and the export is left in the target's folder,
// and the input keeps its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "FuzzFolder.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/catalog/PresetExchange.h"
#include "core/catalog/PresetStore.h"

namespace {

constexpr const char* kFactoryName = "Korvane Drennick";

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CheckImport(const pellumar::PresetImport& import,
                 const pellumar::PresetNamesByFormat& existing)
{
    if (!import.error.empty()) {
        FUZZ_CHECK(import.formats.empty() && import.added == 0 && import.Skipped() == 0);
        return;
    }
    std::size_t added = 0;
    std::set<const pellumar::OutputFormat*> seen;
    for (const pellumar::ImportedPresets& list : import.formats) {
        FUZZ_CHECK(list.format != nullptr && seen.insert(list.format).second);
        std::set<std::string> names;
        const auto known = existing.find(list.format);
        if (known != existing.end())
            names.insert(known->second.begin(), known->second.end());
        const std::size_t before = known == existing.end() ? 0 : known->second.size();
        FUZZ_CHECK(before + list.presets.size() <=
                   std::max(before, pellumar::kMaxPresetsPerFormat));
        for (const auto& preset : list.presets) {
            FUZZ_CHECK(&preset->format() == list.format);
            FUZZ_CHECK(!preset->IsFavorite());
            const std::string name = preset->settings().name.str();
            FUZZ_CHECK(!name.empty() && name.size() <= 63);
            FUZZ_CHECK(names.insert(name).second);
        }
        added += list.presets.size();
    }
    FUZZ_CHECK(added == import.added);
}

// The imported names of each format, in file order.
std::map<const pellumar::OutputFormat*, std::vector<std::string>> NamesByFormat(
    const pellumar::PresetImport& import)
{
    std::map<const pellumar::OutputFormat*, std::vector<std::string>> names;
    for (const pellumar::ImportedPresets& list : import.formats) {
        for (const auto& preset : list.presets)
            names[list.format].push_back(preset->settings().name.str());
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static pellumar::fuzz::FuzzFolder folder;
    folder.Clear();
    const std::string_view bytes = pellumar::fuzz::InputText(data, size);
    const std::string path = folder.Write("Presets.xml", bytes);

    // As the store the user chose.
    pellumar::MediaCatalogue catalogue{kFactoryName};
    catalogue.BuildCatalogue({path, {}, true});
    FUZZ_CHECK(!catalogue.Formats().empty());
    FUZZ_CHECK(ReadBack(path) == bytes);

    // As a file to import, into the lists of that catalogue.
    const pellumar::PresetNamesByFormat existing = pellumar::CatalogueNames(catalogue);
    pellumar::PresetImport import = pellumar::ImportPresets(catalogue, path, existing);
    CheckImport(import, existing);
    FUZZ_CHECK(ReadBack(path) == bytes);
    FUZZ_CHECK(folder.Names() == std::set<std::string>{"Presets.xml"});

    if (import.added > 0) {
        std::vector<pellumar::ExportList> lists;
        for (const pellumar::ImportedPresets& list : import.formats) {
            pellumar::ExportList out{list.format, {}, 0};
            for (const auto& preset : list.presets)
                out.presets.push_back(preset.get());
            lists.push_back(std::move(out));
        }
        const std::string exported = folder.Path() + "/exported.xml";
        const pellumar::PresetExport written = pellumar::ExportPresets(catalogue, exported, lists);
        FUZZ_CHECK(written.result == pellumar::PresetWriteResult::Written);
        FUZZ_CHECK(written.presets == import.added);
        const pellumar::PresetImport again = pellumar::ImportPresets(catalogue, exported, {});
        FUZZ_CHECK(again.error.empty() && again.added == import.added && again.Skipped() == 0);
        FUZZ_CHECK(NamesByFormat(again) == NamesByFormat(import));
        FUZZ_CHECK((folder.Names() == std::set<std::string>{"Presets.xml", "exported.xml"}));
    }
    FUZZ_CHECK(folder.NamesBeside() == std::set<std::string>{"work"});
    return 0;
}
