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
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return;
    OutputFormat* format = nullptr;
    for (const auto& candidate : group.Formats()) {
        if (candidate->DisplayName() == name) {
            format = candidate.get();
            break;
        }
    }
    if (format == nullptr)
        return;
    int defaultPreset = 0;
    QueryInt(element, "Default", defaultPreset);
    format->SetDefaultPreset(defaultPreset);
    for (const XMLElement* preset = element->FirstChildElement("Preset"); preset != nullptr;
         preset = preset->NextSiblingElement("Preset"))
        ReadPreset(*format, preset);
    const int count = static_cast<int>(format->Presets().size());
    if (format->DefaultPreset() < 0 || format->DefaultPreset() >= count)
        format->SetDefaultPreset(0);
}

void ReadGroup(MediaCatalogue& catalogue, const XMLElement* element)
{
    const char* name = element->Attribute("Name");
    if (name == nullptr)
        return;
    FormatGroup* group = nullptr;
    for (const auto& candidate : catalogue.Groups()) {
        if (candidate->Name() == name) {
            group = candidate.get();
            break;
        }
    }
    if (group == nullptr)
        return;
    int defaultFormat = 0;
    QueryInt(element, "Default", defaultFormat);
    group->SetDefaultFormat(defaultFormat);
    for (const XMLElement* format = element->FirstChildElement("Format"); format != nullptr;
         format = format->NextSiblingElement("Format"))
        ReadFormat(*group, format);
    const int count = static_cast<int>(group->Formats().size());
    if (group->DefaultFormat() < 0 || group->DefaultFormat() >= count)
        group->SetDefaultFormat(0);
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

    int defaultGroup = 0;
    QueryInt(factory, "Default", defaultGroup);
    catalogue.SetDefaultGroup(defaultGroup);
    for (const XMLElement* group = factory->FirstChildElement("Group"); group != nullptr;
         group = group->NextSiblingElement("Group"))
        ReadGroup(catalogue, group);
    const int count = static_cast<int>(catalogue.Groups().size());
    if (catalogue.DefaultGroup() < 0 || catalogue.DefaultGroup() >= count)
        catalogue.SetDefaultGroup(0);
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
