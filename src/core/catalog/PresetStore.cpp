#include "core/catalog/PresetStore.h"

#include <tinyxml2.h>

#include <QStandardPaths>
#include <cctype>
#include <charconv>
#include <limits>

#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetStoreFile.h"
#include "core/shell/FileIo.h"

namespace pellumar {

namespace {

using tinyxml2::XML_SUCCESS;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A store is a few hundred kilobytes at most; anything far larger is not one.
constexpr std::int64_t kMaxStoreBytes = 64 * 1024 * 1024;

// The integer attribute `name`: optional white space, an optional sign and decimal digits, the
// rest ignored. Read as 64 bits and saturated beyond that, so that no number wraps into a
// harmless-looking one. False when the attribute is missing or does not start with a number.
bool QueryInteger(const XMLElement* element, const char* name, std::int64_t& value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    std::string_view rest(text);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())) != 0)
        rest.remove_prefix(1);
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-'))
        rest.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    if (end == rest.data())
        return false;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error == std::errc::result_out_of_range || magnitude > kMax)
        magnitude = kMax;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

// `index` when it lies in [0, count), else 0.
int IndexOrZero(std::int64_t index, std::size_t count)
{
    return index >= 0 && static_cast<std::uint64_t>(index) < count ? static_cast<int>(index) : 0;
}

// The integer attribute "Default" of `element`, or 0 when it holds none.
std::int64_t DefaultAttribute(const XMLElement* element)
{
    std::int64_t value = 0;
    QueryInteger(element, "Default", value);
    return value;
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

// The first of `items` (unique_ptrs) whose Name or DisplayName equals the element's "Name"
// attribute, or null when there is no such item or attribute.
template <typename Items, typename NameOf>
auto FindNamed(const Items& items, const XMLElement* element, NameOf nameOf)
    -> decltype(items.front().get())
{
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return nullptr;
    for (const auto& item : items) {
        if (nameOf(*item) == name)
            return item.get();
    }
    return nullptr;
}

// The numbers of an "Audio" element as they stand in the file.
struct AudioNumbers {
    std::int64_t channels = 0;
    std::int64_t sampleRate = 0;
    std::int64_t bitRate = 0;
    std::int64_t disable = 0;
};

// The numbers of a "Video" element as they stand in the file.
struct VideoNumbers {
    FrameSize size;
    FrameRate rate;
    std::int64_t bitRate = 0;
    std::int64_t disable = 0;
};

// Reads one "Preset" element into the format's list; passes it over when a required part is
// missing or its codec keys do not resolve.
void ReadPreset(OutputFormat& format, const XMLElement* element)
{
    PresetSettings settings;
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return;
    settings.name = name;
    std::int64_t favorite = 0;
    if (!QueryInteger(element, "Favorite", favorite))
        return;
    if (favorite != 0)
        settings.flags |= kFavorite;

    AudioNumbers audio;
    if (format.HasAudio()) {
        const XMLElement* e = element->FirstChildElement("Audio");
        if (e == nullptr)
            return;
        const char* key = e->Attribute("Format");
        if (key == nullptr || !QueryInteger(e, "Channels", audio.channels) ||
            !QueryInteger(e, "SampleRate", audio.sampleRate) ||
            !QueryInteger(e, "BitRate", audio.bitRate) ||
            !QueryInteger(e, "Disable", audio.disable))
            return;
        settings.audioKey = key;
        if (audio.disable != 0)
            settings.flags |= kAudioDisabled;
    }

    VideoNumbers video;
    if (format.HasVideo()) {
        const XMLElement* e = element->FirstChildElement("Video");
        if (e == nullptr)
            return;
        const char* key = e->Attribute("Format");
        const char* size = e->Attribute("Size");
        const char* rate = e->Attribute("FrameRate");
        if (key == nullptr || size == nullptr || rate == nullptr)
            return;
        const auto [width, height] = ParsePair(size, "%dx%d");
        const auto [num, den] = ParsePair(rate, "%d/%d");
        if (width == -1 || height == -1 || num == -1 || den == -1)
            return;
        if (!QueryInteger(e, "BitRate", video.bitRate) ||
            !QueryInteger(e, "Disable", video.disable))
            return;
        settings.videoKey = key;
        video.size = {width, height};
        video.rate = {num, den};
        if (video.disable != 0)
            settings.flags |= kVideoDisabled;
    }

    // Numbers that cannot stand in the record take the defaults of the codecs the keys name.
    const VideoCodec* videoCodec = format.FindVideoCodec(settings.videoKey.view());
    if (format.HasVideo() && videoCodec == nullptr)
        return;
    const AudioCodec* audioCodec = format.FindAudioCodec(settings.audioKey.view(), videoCodec);
    if (format.HasAudio() && audioCodec == nullptr)
        return;
    if (audioCodec != nullptr) {
        settings.channels = Kept(audio.channels, audioCodec->defaultChannels);
        settings.sampleRate = Kept(audio.sampleRate, audioCodec->defaultSampleRate);
        settings.audioBitRate = Kept(audio.bitRate, audioCodec->defaultBitRate);
    }
    if (videoCodec != nullptr) {
        const VideoCodec& c = *videoCodec;
        const FrameSize size =
            PairKept(video.size.width, video.size.height) ? video.size : c.defaultSize;
        settings.width = size.width;
        settings.height = size.height;
        const FrameRate rate =
            PairKept(video.rate.num, video.rate.den) ? video.rate : c.defaultFrameRate;
        settings.frameRateNum = rate.num;
        settings.frameRateDen = rate.den;
        settings.videoBitRate = Kept(video.bitRate, c.defaultBitRate);
    }

    auto preset = std::make_unique<Preset>(format);
    if (preset->InitFromSettings(settings))
        format.Presets().push_back(std::move(preset));
}

void ReadFormat(FormatGroup& group, const XMLElement* element)
{
    OutputFormat* format =
        FindNamed(group.Formats(), element, [](const OutputFormat& f) { return f.DisplayName(); });
    if (format == nullptr)
        return;
    const std::int64_t wanted = DefaultAttribute(element);
    for (const XMLElement* preset = element->FirstChildElement("Preset"); preset != nullptr;
         preset = preset->NextSiblingElement("Preset"))
        ReadPreset(*format, preset);
    format->SetDefaultPreset(IndexOrZero(wanted, format->Presets().size()));
}

void ReadGroup(MediaCatalogue& catalogue, const XMLElement* element)
{
    FormatGroup* group =
        FindNamed(catalogue.Groups(), element, [](const FormatGroup& g) { return g.Name(); });
    if (group == nullptr)
        return;
    const std::int64_t wanted = DefaultAttribute(element);
    for (const XMLElement* format = element->FirstChildElement("Format"); format != nullptr;
         format = format->NextSiblingElement("Format"))
        ReadFormat(*group, format);
    group->SetDefaultFormat(IndexOrZero(wanted, group->Formats().size()));
}

// Reads the store at `path` and finds its "Factory" element of identity `factoryName`.
// `factory` is set only for Loaded.
PresetLoadResult OpenStore(const std::string& path, std::string_view factoryName,
                           XMLDocument& document, const XMLElement*& factory, std::string* why)
{
    const auto fail = [why](PresetLoadResult result, std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return result;
    };
    const StoreFileInfo file = InspectStoreFile(path);
    switch (file.state) {
        case StoreFileState::Missing:
        case StoreFileState::Empty:
            return PresetLoadResult::Missing;
        case StoreFileState::NotAFile:
            return fail(PresetLoadResult::NotAFile, file.why);
        case StoreFileState::Regular:
            break;
    }
    if (file.size > kMaxStoreBytes)
        return fail(PresetLoadResult::Unusable, "is not a presets file (it is larger than 64 MiB)");
    std::string bytes;
    if (!ReadRegularFile(file.target, bytes))
        return fail(PresetLoadResult::Unusable, "cannot be read");
    if (bytes.empty())
        return PresetLoadResult::Missing;
    if (document.Parse(bytes.data(), bytes.size()) != XML_SUCCESS)
        return fail(PresetLoadResult::Unusable, "is not a presets file (not well-formed XML)");
    const XMLElement* root = document.FirstChildElement("Presets");
    const XMLElement* found = root != nullptr ? root->FirstChildElement("Factory") : nullptr;
    const char* name = found != nullptr ? found->Attribute("Name") : nullptr;
    if (name == nullptr)
        return fail(PresetLoadResult::Unusable, "is not a presets file");
    if (factoryName != name)
        return fail(
            PresetLoadResult::Unusable,
            "is not a presets file of this program (it belongs to \"" + std::string(name) + "\")");
    factory = found;
    return PresetLoadResult::Loaded;
}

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
    XMLDocument document;
    const XMLElement* factory = nullptr;
    return OpenStore(path, factoryName, document, factory, why);
}

PresetLoadResult LoadPresets(MediaCatalogue& catalogue, const std::string& path, std::string* why)
{
    XMLDocument document;
    const XMLElement* factory = nullptr;
    const PresetLoadResult result =
        OpenStore(path, catalogue.FactoryName(), document, factory, why);
    if (result != PresetLoadResult::Loaded)
        return result;

    const std::int64_t wanted = DefaultAttribute(factory);
    for (const XMLElement* group = factory->FirstChildElement("Group"); group != nullptr;
         group = group->NextSiblingElement("Group"))
        ReadGroup(catalogue, group);
    catalogue.SetDefaultGroup(IndexOrZero(wanted, catalogue.Groups().size()));
    return PresetLoadResult::Loaded;
}

PresetStoreCheck CheckPresetStore(const std::string& path, std::string_view factoryName,
                                  bool chosen)
{
    PresetStoreCheck check;
    std::string why;
    check.result = ProbePresets(path, factoryName, &why);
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
    XMLDocument document;
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
    XMLElement* root = document.NewElement("Presets");
    root->SetAttribute("Version", "1.0.0");
    document.InsertEndChild(root);
    XMLElement* factory = root->InsertNewChildElement("Factory");
    factory->SetAttribute("Name", catalogue.FactoryName().c_str());
    factory->SetAttribute("Default", catalogue.DefaultGroup());

    for (const auto& group : catalogue.Groups()) {
        XMLElement* groupElement = factory->InsertNewChildElement("Group");
        groupElement->SetAttribute("Name", std::string(group->Name()).c_str());
        groupElement->SetAttribute("Default", group->DefaultFormat());
        for (const auto& format : group->Formats()) {
            XMLElement* formatElement = groupElement->InsertNewChildElement("Format");
            formatElement->SetAttribute("Name", std::string(format->DisplayName()).c_str());
            formatElement->SetAttribute("Default", format->DefaultPreset());
            for (const auto& preset : format->Presets()) {
                const PresetSettings& s = preset->settings();
                XMLElement* presetElement = formatElement->InsertNewChildElement("Preset");
                presetElement->SetAttribute("Name", s.name.c_str());
                presetElement->SetAttribute("Favorite", preset->IsFavorite() ? 1 : 0);
                if (format->HasAudio() && preset->audioCodec() != nullptr) {
                    XMLElement* audio = presetElement->InsertNewChildElement("Audio");
                    audio->SetAttribute("Format", std::string(preset->audioCodec()->key).c_str());
                    audio->SetAttribute("Channels", s.channels);
                    audio->SetAttribute("SampleRate", s.sampleRate);
                    audio->SetAttribute("BitRate", s.audioBitRate);
                    audio->SetAttribute("Disable", (s.flags & kAudioDisabled) != 0 ? 1 : 0);
                }
                if (format->HasVideo() && preset->videoCodec() != nullptr) {
                    XMLElement* video = presetElement->InsertNewChildElement("Video");
                    video->SetAttribute("Format", std::string(preset->videoCodec()->key).c_str());
                    video->SetAttribute("Size", FormatPair(s.width, s.height, "%dx%d").c_str());
                    video->SetAttribute(
                        "FrameRate", FormatPair(s.frameRateNum, s.frameRateDen, "%d/%d").c_str());
                    video->SetAttribute("BitRate", s.videoBitRate);
                    video->SetAttribute("Disable", (s.flags & kVideoDisabled) != 0 ? 1 : 0);
                }
            }
        }
    }

    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

PresetWriteResult WritePresetsText(const std::string& path, std::string_view xml,
                                   std::string_view factoryName)
{
    const StoreFileInfo file = InspectStoreFile(path);
    if (file.state == StoreFileState::NotAFile)
        return PresetWriteResult::Refused;
    if (file.state == StoreFileState::Regular &&
        ProbePresets(file.target, factoryName) != PresetLoadResult::Loaded)
        return PresetWriteResult::Refused;
    return WriteFileAtomically(file.target, xml) ? PresetWriteResult::Written
                                                 : PresetWriteResult::Failed;
}

PresetWriteResult WritePresets(const MediaCatalogue& catalogue, const std::string& path)
{
    return WritePresetsText(path, PresetsToXml(catalogue), catalogue.FactoryName());
}

}  // namespace pellumar
