#include "catalog/PresetStore.h"

#include <tinyxml2.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "catalog/MediaCatalogue.h"
#include "catalog/ValueText.h"
#include "shell/FileIo.h"

namespace pellumar {

namespace {

using tinyxml2::XML_SUCCESS;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// A store is a few hundred kilobytes at most; anything far larger is not one.
constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;

bool QueryInt(const XMLElement* element, const char* name, int& value)
{
    return element->QueryIntAttribute(name, &value) == XML_SUCCESS;
}

// `index` when it lies in [0, count), else 0.
int IndexOrZero(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count ? index : 0;
}

// The integer attribute "Default" of `element`, or 0 when it holds none.
int DefaultAttribute(const XMLElement* element)
{
    int value = 0;
    QueryInt(element, "Default", value);
    return value;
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

// Reads one "Preset" element into the format's list; passes it over when a required part is
// missing or its codec keys do not resolve.
void ReadPreset(OutputFormat& format, const XMLElement* element)
{
    PresetSettings settings;
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return;
    settings.name = name;
    int favorite = 0;
    if (!QueryInt(element, "Favorite", favorite))
        return;
    if (favorite != 0)
        settings.flags |= kFavorite;

    if (format.HasAudio()) {
        const XMLElement* audio = element->FirstChildElement("Audio");
        if (audio == nullptr)
            return;
        const char* key = audio->Attribute("Format");
        int disable = 0;
        if (key == nullptr || !QueryInt(audio, "Channels", settings.channels) ||
            !QueryInt(audio, "SampleRate", settings.sampleRate) ||
            !QueryInt(audio, "BitRate", settings.audioBitRate) ||
            !QueryInt(audio, "Disable", disable))
            return;
        settings.audioKey = key;
        if (disable != 0)
            settings.flags |= kAudioDisabled;
    }

    if (format.HasVideo()) {
        const XMLElement* video = element->FirstChildElement("Video");
        if (video == nullptr)
            return;
        const char* key = video->Attribute("Format");
        const char* size = video->Attribute("Size");
        const char* rate = video->Attribute("FrameRate");
        if (key == nullptr || size == nullptr || rate == nullptr)
            return;
        const auto [width, height] = ParsePair(size, "%dx%d");
        const auto [num, den] = ParsePair(rate, "%d/%d");
        if (width == -1 || height == -1 || num == -1 || den == -1)
            return;
        int disable = 0;
        if (!QueryInt(video, "BitRate", settings.videoBitRate) ||
            !QueryInt(video, "Disable", disable))
            return;
        settings.videoKey = key;
        settings.width = width;
        settings.height = height;
        settings.frameRateNum = num;
        settings.frameRateDen = den;
        if (disable != 0)
            settings.flags |= kVideoDisabled;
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
    format->SetDefaultPreset(DefaultAttribute(element));
    for (const XMLElement* preset = element->FirstChildElement("Preset"); preset != nullptr;
         preset = preset->NextSiblingElement("Preset"))
        ReadPreset(*format, preset);
    format->SetDefaultPreset(IndexOrZero(format->DefaultPreset(), format->Presets().size()));
}

void ReadGroup(MediaCatalogue& catalogue, const XMLElement* element)
{
    FormatGroup* group =
        FindNamed(catalogue.Groups(), element, [](const FormatGroup& g) { return g.Name(); });
    if (group == nullptr)
        return;
    group->SetDefaultFormat(DefaultAttribute(element));
    for (const XMLElement* format = element->FirstChildElement("Format"); format != nullptr;
         format = format->NextSiblingElement("Format"))
        ReadFormat(*group, format);
    group->SetDefaultFormat(IndexOrZero(group->DefaultFormat(), group->Formats().size()));
}

}  // namespace

std::string PresetStoreLocation::ReadPath() const
{
    if (!userPath.empty() && QFileInfo::exists(QString::fromStdString(userPath)))
        return userPath;
    return fallbackPath;
}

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

PresetLoadResult LoadPresets(MediaCatalogue& catalogue, const std::string& path)
{
    if (path.empty())
        return PresetLoadResult::Missing;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists())
        return PresetLoadResult::Missing;
    // Only a regular file of sensible size is opened: a FIFO or device would block the reader.
    if (!info.isFile() || info.size() > kMaxStoreBytes)
        return PresetLoadResult::Unusable;

    std::string bytes;
    if (!ReadRegularFile(path, bytes))
        return PresetLoadResult::Unusable;
    XMLDocument document;
    if (document.Parse(bytes.data(), bytes.size()) != XML_SUCCESS)
        return PresetLoadResult::Unusable;
    const XMLElement* root = document.FirstChildElement("Presets");
    if (root == nullptr)
        return PresetLoadResult::Unusable;
    const XMLElement* factory = root->FirstChildElement("Factory");
    if (factory == nullptr)
        return PresetLoadResult::Unusable;
    const char* name = factory->Attribute("Name");
    if (name == nullptr || catalogue.FactoryName() != name)
        return PresetLoadResult::Unusable;

    catalogue.SetDefaultGroup(DefaultAttribute(factory));
    for (const XMLElement* group = factory->FirstChildElement("Group"); group != nullptr;
         group = group->NextSiblingElement("Group"))
        ReadGroup(catalogue, group);
    catalogue.SetDefaultGroup(IndexOrZero(catalogue.DefaultGroup(), catalogue.Groups().size()));
    return PresetLoadResult::Loaded;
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

bool WritePresets(const MediaCatalogue& catalogue, const std::string& path)
{
    return WriteFileAtomically(path, PresetsToXml(catalogue));
}

}  // namespace pellumar
