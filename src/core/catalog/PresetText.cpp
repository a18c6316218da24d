#include "core/catalog/PresetText.h"

#include "core/base/IntegerFormat.h"
#include "core/base/ValueText.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"

namespace pellumar {

namespace {

constexpr const char* kAuto = "Auto";

std::string OrAuto(bool set, std::string text)
{
    return set ? std::move(text) : std::string(kAuto);
}

// ", Bit Rate=..." or, for a preset with constant quality, ", Quality=..."; then the speed
// and the 10-bit choice where the codec has them.
std::string VideoRateText(const VideoCodec& video, const PresetSettings& s)
{
    std::string text;
    if (video.OffersQuality() && s.quality > 0)
        text = ", Quality=" + FormatQuality(s.quality);
    else
        text = ", Bit Rate=" +
               OrAuto(s.videoBitRate != 0, FormatBitRate(s.videoBitRate, 3, true, false));
    if (video.OffersSpeed()) {
        const std::string_view speed = video.SpeedText(s.speed);
        text += ", Speed=" + OrAuto(!speed.empty(), std::string(speed));
    }
    if (video.OffersTenBit() && (s.flags & kTenBit) != 0)
        text += ", 10-bit";
    return text;
}

}  // namespace

std::string PresetDisplayText(const Preset& preset, bool tabbed)
{
    const PresetSettings& s = preset.settings();
    if (preset.videoCodec() != nullptr) {
        if (s.width == 0 || s.height == 0)
            return s.name.str();
        const std::string size = FormatSize(s.width, s.height, "%d x %d", false);
        return tabbed ? s.name.str() + "\t" + size : s.name.str() + " (" + size + ")";
    }
    if (preset.audioCodec() != nullptr)
        return s.name.str();
    return {};
}

PresetDescription DescribeSettings(const Preset& preset)
{
    const PresetSettings& s = preset.settings();
    PresetDescription description;
    description.format = std::string(preset.format().Description());
    if (const VideoCodec* video = preset.videoCodec()) {
        description.video =
            std::string(video->displayName) + ", Size=" +
            OrAuto(s.width != 0 && s.height != 0, FormatSize(s.width, s.height, "%dx%d", false)) +
            ", Frame Rate=" +
            OrAuto(s.frameRateNum != 0 && s.frameRateDen != 0,
                   FormatFrameRate(s.frameRateNum, s.frameRateDen, 3, true, false)) +
            VideoRateText(*video, s);
    }
    if (const AudioCodec* audio = preset.audioCodec()) {
        description.audio =
            std::string(audio->displayName) +
            ", Channels=" + OrAuto(s.channels != 0, FormatChannels(s.channels, false)) +
            ", Sample Rate=" + OrAuto(s.sampleRate != 0, FormatIntegers("%d", {s.sampleRate})) +
            ", Bit Rate=" +
            OrAuto(s.audioBitRate != 0, FormatBitRate(s.audioBitRate, 3, true, false));
    }
    return description;
}

std::string SettingsSummary(const Preset& preset)
{
    const PresetDescription description = DescribeSettings(preset);
    std::string summary = description.format;
    if (!description.video.empty())
        summary += "; Video: " + description.video;
    if (!description.audio.empty())
        summary += "; Audio: " + description.audio;
    return summary;
}

}  // namespace pellumar
