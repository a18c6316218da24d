/*
 * Carries presets between catalogues as files in the preset store's form. An export arranges the
 * caller's lists in catalogue order, builds the whole document as text and writes it, unless the
 * path leads to the store in use. An import lets the store reader walk the file and hand each
 * preset to an Importer, which checks it, names it and adds it to a PresetImport, or counts why it
 * was skipped. The catalogue's own lists are not changed; the caller appends what comes back.
 */
#include "core/catalog/PresetExchange.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/catalog/CatalogueLookup.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetNameSet.h"
#include "core/catalog/PresetStoreFile.h"
#include "core/catalog/PresetStoreReader.h"
#include "core/catalog/PresetStoreWriter.h"

namespace pellumar {

namespace {

// A scalar value an import takes: "Auto" (0) or one the codec allows.
template <typename Allows>
bool Takes(std::int64_t value, Allows allows)
{
    return value == 0 || allows(value);
}

// The record of `stored`, with `allowed` telling whether every value is "Auto" or one its
// codec takes; nothing when a number does not even fit the record's 32 bits.
std::optional<PresetSettings> RecordOf(const StoredPreset& stored, bool& allowed)
{
    // The range test comes before the casts below, which would otherwise change a large number
    // silently: a bit rate of 3000000000 exceeds 2147483647 and gives no record. It covers both
    // sides, even one without a codec.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    for (const std::int64_t value : {stored.channels, stored.sampleRate, stored.audioBitRate,
                                     stored.videoBitRate, stored.quality, stored.speed}) {
        if (value < kMin || value > kMax)
            return std::nullopt;
    }
    PresetSettings settings = stored.settings;
    allowed = true;
    // A side without a codec is not checked against one, and its numbers stay as they are in
    // `stored.settings`.
    if (const AudioCodec* c = stored.audioCodec) {
        settings.channels = static_cast<std::int32_t>(stored.channels);
        settings.sampleRate = static_cast<std::int32_t>(stored.sampleRate);
        settings.audioBitRate = static_cast<std::int32_t>(stored.audioBitRate);
        allowed =
            allowed &&
            Takes(stored.channels, [c](std::int64_t v) { return c->AllowsChannels(v); }) &&
            Takes(stored.sampleRate, [c](std::int64_t v) { return c->AllowsSampleRate(v); }) &&
            Takes(stored.audioBitRate, [c](std::int64_t v) { return c->AllowsAudioBitRate(v); });
    }
    if (const VideoCodec* c = stored.videoCodec) {
        settings.width = stored.size.width;
        settings.height = stored.size.height;
        settings.frameRateNum = stored.rate.num;
        settings.frameRateDen = stored.rate.den;
        settings.videoBitRate = static_cast<std::int32_t>(stored.videoBitRate);
        settings.quality = static_cast<std::int32_t>(stored.quality);
        settings.speed = static_cast<std::int32_t>(stored.speed);
        allowed = allowed &&
                  Takes(stored.quality, [c](std::int64_t v) { return c->AllowsQuality(v); }) &&
                  Takes(stored.speed, [c](std::int64_t v) { return c->AllowsSpeed(v); }) &&
                  ((stored.settings.flags & kTenBit) == 0 || c->OffersTenBit());
        // Size and rate are "Auto" only as whole pairs. A width of 0 with a height of 720 differs
        // from the empty size, so the codec has to allow it.
        allowed =
            allowed && (stored.size == FrameSize{} || c->AllowsSize(stored.size)) &&
            (stored.rate == FrameRate{} || c->AllowsFrameRate(stored.rate)) &&
            Takes(stored.videoBitRate, [c](std::int64_t v) { return c->AllowsVideoBitRate(v); });
    }
    return settings;
}

// Collects the presets of a file for the formats' lists, by the rules of ImportPresets.
class Importer : public PresetTreeVisitor {
public:
    Importer(const PresetNamesByFormat& existing, PresetImport& result)
        : m_existing(existing), m_result(result)
    {
    }

    // Each preset read ends in exactly one count: added, unknownCodec, badValue or overLimit. The
    // first failing test decides, so a preset with a bad value meant for a full list counts as
    // badValue. `renamed` is counted on top of `added`.
    void PresetRead(OutputFormat& format, const StoredPreset& stored) override
    {
        switch (stored.state) {
            case StoredPreset::State::Incomplete:
                ++m_result.badValue;
                return;
            case StoredPreset::State::UnknownCodec:
                ++m_result.unknownCodec;
                return;
            case StoredPreset::State::Read:
                break;
        }
        bool allowed = false;
        const std::optional<PresetSettings> settings = RecordOf(stored, allowed);
        if (!settings) {
            ++m_result.badValue;
            return;
        }
        // The preset is built before the verdict on its values, because IsBuiltIn compares
        // resolved codecs and needs a complete preset.
        auto preset = std::make_unique<Preset>(format);
        preset->InitFromSettings(*settings);  // the codecs resolved when the file was read
        if (!allowed && !IsBuiltIn(*preset)) {
            ++m_result.badValue;
            return;
        }
        // Asked for only now, so that a format whose presets all failed the tests above gets no
        // entry in the result. A format that is already full does get one, with an empty list.
        Target& target = TargetOf(format);
        // With 998 names existing, two presets are taken and the third is counted here, since
        // listSize has reached 1000.
        if (target.listSize >= kMaxPresetsPerFormat) {
            ++m_result.overLimit;
            return;
        }
        PresetSettings named = preset->settings();
        // A name from a file may hold anything: what a list or a terminal cannot show is
        // replaced (and counted), then the name is made unique in its list.
        bool replaced = false;
        const std::string printable = PrintablePresetName(named.name.view(), replaced);
        if (replaced)
            ++m_result.renamed;
        // Claimed after the replacement, so that uniqueness is tested on the text the list will
        // hold. If "Fast" exists, two imports of "Fast" become "Fast (2)" and "Fast (3)"; such
        // numbering does not count as renamed.
        named.name = target.names.Claim(printable);
        named.flags &= ~static_cast<std::uint32_t>(kFavorite);
        // The second call stores the final name and the cleared favourite bit; the preset gives
        // out its settings only as const.
        preset->InitFromSettings(named);
        m_result.formats[target.index].presets.push_back(std::move(preset));
        ++target.listSize;
        ++m_result.added;
    }

    void UnknownFormat(std::size_t presets) override { m_result.unknownFormat += presets; }

private:
    struct Target {
        // An index and not a pointer, because result.formats grows as further formats are met and
        // may move its elements.
        std::size_t index;  // into m_result.formats
        PresetNameSet names;
        std::size_t listSize;  // the format's list once the presets taken so far join it
    };

    // Finds the running state of `format`, or creates it together with its result entry on first
    // use. A format missing from `existing` starts with no names and a size of 0.
    Target& TargetOf(OutputFormat& format)
    {
        const auto found = m_targets.find(&format);
        if (found != m_targets.end())
            return found->second;
        const auto names = m_existing.find(&format);
        const std::span<const std::string> existing =
            names != m_existing.end() ? std::span<const std::string>(names->second)
                                      : std::span<const std::string>();
        m_result.formats.push_back({&format, {}});
        // The index relies on the push_back just above. The size comes from the list and not from
        // the name set, since two presets sharing a name still take two places.
        return m_targets
            .emplace(&format,
                     Target{m_result.formats.size() - 1, PresetNameSet(existing), existing.size()})
            .first->second;
    }

    // Whether `preset` holds the settings of one of its format's built-in presets: those are
    // the program's own and always come back, though a few hold values their codec does not
    // list (the codec then uses its default when the preset is applied).
    bool IsBuiltIn(const Preset& preset)
    {
        // Built-in presets are made on the first need and kept for the rest of the import, as a
        // file may hold many presets of one format. Only presets with a value their codec refuses
        // get this far.
        auto& builtIns = m_builtIns[&preset.format()];
        if (builtIns.empty())
            builtIns = preset.format().MakeFactoryPresets();
        return std::any_of(builtIns.begin(), builtIns.end(), [&preset](const auto& builtIn) {
            return SettingsEqual(preset, *builtIn);
        });
    }

    // Both are references to the caller's objects, which must outlive the importer; results are
    // written straight into the second.
    const PresetNamesByFormat& m_existing;
    PresetImport& m_result;
    std::unordered_map<const OutputFormat*, Target> m_targets;
    std::unordered_map<const OutputFormat*, std::vector<std::unique_ptr<Preset>>> m_builtIns;
};

std::string Count(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// The lists and their presets must stay alive until the document text is built, because the groups
// hold plain pointers to them.
PresetExport ExportPresets(const MediaCatalogue& catalogue, const std::string& path,
                           std::span<const ExportList> lists)
{
    PresetExport result;
    std::vector<GroupPresetList> groups;
    for (const auto& group : catalogue.Groups()) {
        GroupPresetList groupList;
        groupList.name = group->Name();
        groupList.defaultFormat = group->DefaultFormat();
        for (const auto& format : group->Formats()) {
            // The catalogue drives the order, whatever the order of `lists`. Two lists for the
            // same format give two entries, and an empty list still gives its format an entry.
            for (const ExportList& list : lists) {
                if (list.format != format.get())
                    continue;
                FormatPresetList& formatList = groupList.formats.emplace_back();
                formatList.format = list.format;
                formatList.defaultPreset = list.defaultPreset;
                for (const Preset* preset : list.presets) {
                    if (preset != nullptr && &preset->format() == list.format)
                        formatList.presets.push_back(preset);
                }
                result.presets += formatList.presets.size();
            }
        }
        // A category without a listed format is left out of the document.
        if (!groupList.formats.empty())
            groups.push_back(std::move(groupList));
    }

    const std::string xml =
        WritePresetDocument(catalogue.FactoryName(), catalogue.DefaultGroup(), groups);
    std::string why;
    // The store in use holds every format's presets: an export of some over it would lose
    // the others, whichever path leads to it.
    const std::string store = StoreInUseAt(catalogue, path);
    // Tested before anything is written. `why` is worded to follow "it " in the messages below.
    if (!store.empty()) {
        result.result = PresetWriteResult::Refused;
        why = "is the preset store in use ('" + store + "')";
    } else {
        result.result = WritePresetsText(path, xml, catalogue.FactoryName(), &why);
    }
    switch (result.result) {
        case PresetWriteResult::Written:
            break;
        case PresetWriteResult::Refused:
            // The preset count was added up before the write, so it goes back to 0 whenever
            // nothing was exported.
            result.error = "Will not export the presets to '" + path + "': it " + why +
                           "; it is left as it is.";
            result.presets = 0;
            break;
        case PresetWriteResult::Failed:
            result.error = "Cannot export the presets to '" + path + "': it " + why + ".";
            result.presets = 0;
            break;
    }
    return result;
}

std::string StoreInUseAt(const MediaCatalogue& catalogue, const std::string& path)
{
    const PresetStoreLocation& location = catalogue.StoreLocation();
    // The per-user path is tried first, and the answer is the store's own path, which may be spelt
    // differently from `path`.
    for (const std::string& store : {location.userPath, location.fallbackPath}) {
        if (SameExistingFile(path, store))
            return store;
    }
    return {};
}

// A snapshot: names added to the catalogue afterwards are not seen by an import using it. A caller
// that edits its own copy of the lists can pass the names of that copy instead.
PresetNamesByFormat CatalogueNames(const MediaCatalogue& catalogue)
{
    PresetNamesByFormat names;
    for (const OutputFormat* format : catalogue.Formats())
        names.emplace(format, PresetNames(*format));
    return names;
}

PresetImport ImportPresets(const MediaCatalogue& catalogue, const std::string& path,
                           const PresetNamesByFormat& existing)
{
    PresetImport result;
    PresetStoreReader reader;
    std::string why;
    // Nothing has been collected at this point, so a refused file returns the error with zero
    // counts.
    if (reader.Open(path, catalogue.FactoryName(), &why) != PresetLoadResult::Loaded) {
        result.error = "Cannot import presets from '" + path + "': it " + why + ".";
        return result;
    }
    Importer importer(existing, result);
    reader.Walk(catalogue, importer);
    return result;
}

// With 3 added and one skipped for its value, the text is "Imported 3 presets, skipped 1 (1 with a
// missing value or one their codec does not take)."
std::string ImportSummary(const PresetImport& import)
{
    std::string text = "Imported " + Count(import.added, "preset", "presets");
    if (import.renamed > 0)
        text += " (" + std::to_string(import.renamed) +
                " renamed: " + (import.renamed == 1 ? "its name was" : "their names were") +
                " empty or held control characters or bytes that are not UTF-8)";
    // Past this point at least one of the four counts is above 0, so the brackets below are not
    // left empty.
    if (import.Skipped() == 0)
        return text + ".";
    text += ", skipped " + std::to_string(import.Skipped()) + " (";
    std::string reasons;
    // Passes over zero counts and puts a comma only before the second and later reasons.
    const auto add = [&reasons](std::size_t count, const std::string& reason) {
        if (count == 0)
            return;
        if (!reasons.empty())
            reasons += ", ";
        reasons += std::to_string(count) + " " + reason;
    };
    add(import.unknownFormat, "of a format this program does not have");
    add(import.unknownCodec, "with a codec their format does not offer");
    add(import.badValue, "with a missing value or one their codec does not take");
    add(import.overLimit,
        "beyond the limit of " + std::to_string(kMaxPresetsPerFormat) + " presets per format");
    return text + reasons + ").";
}

}  // namespace pellumar
