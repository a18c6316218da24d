#include "core/catalog/PresetStoreWriter.h"

#include <tinyxml2.h>

#include "core/base/ValueText.h"
#include "core/catalog/OutputFormat.h"

namespace pellumar {

namespace {

using tinyxml2::XMLElement;

void WritePreset(const OutputFormat& format, const Preset& preset, XMLElement* formatElement)
{
    const PresetSettings& s = preset.settings();
    XMLElement* presetElement = formatElement->InsertNewChildElement("Preset");
    presetElement->SetAttribute("Name", s.name.c_str());
    presetElement->SetAttribute("Favorite", preset.IsFavorite() ? 1 : 0);
    if (format.HasAudio() && preset.audioCodec() != nullptr) {
        XMLElement* audio = presetElement->InsertNewChildElement("Audio");
        audio->SetAttribute("Format", std::string(preset.audioCodec()->key).c_str());
        audio->SetAttribute("Channels", s.channels);
        audio->SetAttribute("SampleRate", s.sampleRate);
        audio->SetAttribute("BitRate", s.audioBitRate);
        audio->SetAttribute("Disable", (s.flags & kAudioDisabled) != 0 ? 1 : 0);
    }
    if (format.HasVideo() && preset.videoCodec() != nullptr) {
        XMLElement* video = presetElement->InsertNewChildElement("Video");
        video->SetAttribute("Format", std::string(preset.videoCodec()->key).c_str());
        video->SetAttribute("Size", FormatPair(s.width, s.height, "%dx%d").c_str());
        video->SetAttribute("FrameRate",
                            FormatPair(s.frameRateNum, s.frameRateDen, "%d/%d").c_str());
        video->SetAttribute("BitRate", s.videoBitRate);
        video->SetAttribute("Disable", (s.flags & kVideoDisabled) != 0 ? 1 : 0);
        // Only for the codecs that have them, so that the elements of every other codec stay
        // as they always were.
        const VideoCodec& codec = *preset.videoCodec();
        if (codec.OffersQuality())
            video->SetAttribute("Quality", s.quality);
        if (codec.OffersSpeed())
            video->SetAttribute("Speed", s.speed);
        if (codec.OffersTenBit())
            video->SetAttribute("TenBit", (s.flags & kTenBit) != 0 ? 1 : 0);
    }
}

}  // namespace

std::string WritePresetDocument(std::string_view factoryName, int defaultGroup,
                                std::span<const GroupPresetList> groups)
{
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
    XMLElement* root = document.NewElement("Presets");
    root->SetAttribute("Version", "1.0.0");
    document.InsertEndChild(root);
    XMLElement* factory = root->InsertNewChildElement("Factory");
    factory->SetAttribute("Name", std::string(factoryName).c_str());
    factory->SetAttribute("Default", defaultGroup);

    for (const GroupPresetList& group : groups) {
        XMLElement* groupElement = factory->InsertNewChildElement("Group");
        groupElement->SetAttribute("Name", std::string(group.name).c_str());
        groupElement->SetAttribute("Default", group.defaultFormat);
        for (const FormatPresetList& list : group.formats) {
            XMLElement* formatElement = groupElement->InsertNewChildElement("Format");
            formatElement->SetAttribute("Name", std::string(list.format->DisplayName()).c_str());
            formatElement->SetAttribute("Default", list.defaultPreset);
            for (const Preset* preset : list.presets)
                WritePreset(*list.format, *preset, formatElement);
        }
    }

    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

}  // namespace pellumar
