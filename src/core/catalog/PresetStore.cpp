#include "core/catalog/PresetStore.h"

#include <QStandardPaths>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetStoreFile.h"
#include "core/catalog/PresetStoreReader.h"
#include "core/catalog/PresetStoreWriter.h"
#include "core/shell/FileIo.h"

namespace pellumar {

namespace {

// `index` when it lies in [0, count), else 0.
int IndexOrZero(std::int64_t index, std::size_t count)
{
    return index >= 0 && static_cast<std::uint64_t>(index) < count ? static_cast<int>(index) : 0;
}

// A number as it is kept in a preset record: "Auto" (0) or a positive 32-bit value; anything
// else (negative, or beyond 32 bits) reads as the codec's default. Whether the codec allows a
// kept value is decided when the preset is applied (the codec's Resolve functions).
std::int32_t Kept(std::int64_t value, std::int32_t defaultValue)
{
    return value >= 0 && value <= std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::int32_t>(value)
               : defaultValue;
}

// A size or frame rate is kept when it is "Auto" (0 and 0) or both numbers are positive.
bool PairKept(std::int32_t first, std::int32_t second)
{
    return (first == 0 && second == 0) || (first > 0 && second > 0);
}

// Fills a freshly built catalogue from the store: presets appended to their formats, the
// defaults set once each list is complete.
class StoreLoader : public PresetTreeVisitor {
public:
    void PresetRead(OutputFormat& format, const StoredPreset& stored) override
    {
        if (stored.state != StoredPreset::State::Read)
            return;
        // Numbers that cannot stand in the record take the defaults of the codecs the keys name.
        PresetSettings settings = stored.settings;
        if (const AudioCodec* c = stored.audioCodec) {
            settings.channels = Kept(stored.channels, c->defaultChannels);
            settings.sampleRate = Kept(stored.sampleRate, c->defaultSampleRate);
            settings.audioBitRate = Kept(stored.audioBitRate, c->defaultBitRate);
        }
        if (const VideoCodec* c = stored.videoCodec) {
            const FrameSize size =
                PairKept(stored.size.width, stored.size.height) ? stored.size : c->defaultSize;
            settings.width = size.width;
            settings.height = size.height;
            const FrameRate rate =
                PairKept(stored.rate.num, stored.rate.den) ? stored.rate : c->defaultFrameRate;
            settings.frameRateNum = rate.num;
            settings.frameRateDen = rate.den;
            settings.videoBitRate = Kept(stored.videoBitRate, c->defaultBitRate);
            // Quality, speed and 10 bits mean something only for codecs that have them.
            settings.quality = c->OffersQuality() ? Kept(stored.quality, c->defaultQuality) : 0;
            settings.speed = c->OffersSpeed() ? Kept(stored.speed, c->defaultSpeed) : 0;
            if (!c->OffersTenBit())
                settings.flags &= ~static_cast<std::uint32_t>(kTenBit);
        }
        auto preset = std::make_unique<Preset>(format);
        if (preset->InitFromSettings(settings))
            format.Presets().push_back(std::move(preset));
    }

    void FormatRead(OutputFormat& format, std::int64_t wantedDefault) override
    {
        format.SetDefaultPreset(IndexOrZero(wantedDefault, format.Presets().size()));
        m_read.insert(&format);
    }

    // Whether the store had an element for `format`.
    bool WasRead(const OutputFormat& format) const { return m_read.count(&format) != 0; }

    void GroupRead(FormatGroup& group, std::int64_t wantedDefault) override
    {
        group.SetDefaultFormat(IndexOrZero(wantedDefault, group.Formats().size()));
    }

private:
    std::set<const OutputFormat*> m_read;
};

std::string StoreText(const std::string& path)
{
    return "The preset store '" + path + "' ";
}

}  // namespace

PresetStoreLocation DefaultPresetStoreLocation(const std::string& programFolder)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    PresetStoreLocation location;
    if (!dataHome.isEmpty())
        location.userPath =
            (dataHome + QStringLiteral("/Korvane/Drennick/Presets.xml")).toStdString();
    if (!programFolder.empty())
        location.fallbackPath = programFolder + "/Presets.xml";
    return location;
}

PresetLoadResult ProbePresets(const std::string& path, std::string_view factoryName,
                              std::string* why)
{
    PresetStoreReader reader;
    return reader.Open(path, factoryName, why);
}

PresetLoadResult LoadPresets(MediaCatalogue& catalogue, const std::string& path, std::string* why)
{
    PresetStoreReader reader;
    const PresetLoadResult result = reader.Open(path, catalogue.FactoryName(), why);
    if (result == PresetLoadResult::Loaded)
        LoadOpenedPresets(catalogue, reader);
    return result;
}

void LoadOpenedPresets(MediaCatalogue& catalogue, const PresetStoreReader& reader)
{
    StoreLoader loader;
    reader.Walk(catalogue, loader);
    // A store written before a format existed (the "Modern" ones) does not name it: it gets
    // its built-in presets, as in a program without a store.
    for (OutputFormat* format : catalogue.Formats()) {
        if (format->AddedLater() && !loader.WasRead(*format))
            format->LoadFactoryPresets();
    }
    catalogue.SetDefaultGroup(IndexOrZero(reader.FactoryDefault(), catalogue.Groups().size()));
}

PresetStoreCheck CheckPresetStore(const std::string& path, std::string_view factoryName,
                                  bool chosen)
{
    PresetStoreReader reader;
    return CheckPresetStore(reader, path, factoryName, chosen);
}

PresetStoreCheck CheckPresetStore(PresetStoreReader& reader, const std::string& path,
                                  std::string_view factoryName, bool chosen)
{
    PresetStoreCheck check;
    std::string why;
    check.result = reader.Open(path, factoryName, &why);
    switch (check.result) {
        case PresetLoadResult::Loaded:
        case PresetLoadResult::Missing:
            break;
        case PresetLoadResult::NotAFile:
            check.writable = false;
            check.notice = StoreText(path) + why +
                           (chosen ? "; it is left as it is."
                                   : "; the built-in presets are used and it is left as it is.");
            break;
        case PresetLoadResult::Unusable:
            if (chosen) {
                check.writable = false;
                check.notice = StoreText(path) + why + "; it is left as it is.";
                break;
            }
            // The per-user store is kept for recovery under another name; the path then holds
            // no store and receives the built-in presets at exit.
            std::string error;
            const std::string aside = RenameAside(path, error);
            if (aside.empty()) {
                check.writable = false;
                check.notice = StoreText(path) + why + " and cannot be renamed aside (" + error +
                               "); the built-in presets are used and it is left as it is.";
            } else {
                check.notice = StoreText(path) + why + "; it was renamed to '" + aside +
                               "' and the built-in presets are used.";
            }
            break;
    }
    return check;
}

std::string PresetsToXml(const MediaCatalogue& catalogue)
{
    std::vector<GroupPresetList> groups;
    for (const auto& group : catalogue.Groups()) {
        GroupPresetList& groupList = groups.emplace_back();
        groupList.name = group->Name();
        groupList.defaultFormat = group->DefaultFormat();
        for (const auto& format : group->Formats()) {
            FormatPresetList& formatList = groupList.formats.emplace_back();
            formatList.format = format.get();
            formatList.defaultPreset = format->DefaultPreset();
            for (const auto& preset : format->Presets())
                formatList.presets.push_back(preset.get());
        }
    }
    return WritePresetDocument(catalogue.FactoryName(), catalogue.DefaultGroup(), groups);
}

PresetWriteResult WritePresetsText(const std::string& path, std::string_view xml,
                                   std::string_view factoryName, std::string* why)
{
    const StoreFileInfo file = InspectStoreFile(path);
    if (file.state == StoreFileState::NotAFile) {
        if (why != nullptr)
            *why = file.why;
        return PresetWriteResult::Refused;
    }
    if (file.state == StoreFileState::Regular &&
        ProbePresets(file.target, factoryName, why) != PresetLoadResult::Loaded)
        return PresetWriteResult::Refused;
    // A missing folder is made here, so that the reason it cannot be made is told.
    const std::filesystem::path folder = std::filesystem::path(file.target).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::exists(folder, error) &&
        !std::filesystem::create_directories(folder, error) && error) {
        if (why != nullptr)
            *why = "cannot be written: its folder '" + folder.string() + "' cannot be made (" +
                   error.message() + ")";
        return PresetWriteResult::Failed;
    }
    const WriteResult written = WriteFileAtomically(file.target, xml);
    if (written)
        return PresetWriteResult::Written;
    if (why != nullptr)
        *why = "cannot be written (" + written.error + ")";
    return PresetWriteResult::Failed;
}

PresetWriteResult WritePresets(const MediaCatalogue& catalogue, const std::string& path)
{
    return WritePresetsText(path, PresetsToXml(catalogue), catalogue.FactoryName());
}

}  // namespace pellumar
