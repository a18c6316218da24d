/*
 * Decides from a preset's format, flags and codecs whether its output has a bit rate to choose;
 * the picture is asked first, the sound only when no video codec is in use.
 */
#include "core/engine/FitSizeChoice.h"

#include <string_view>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/catalog/PresetSettings.h"
#include "core/catalog/VideoCodec.h"

namespace pellumar {

namespace {

bool LosslessSound(std::string_view encoder)
{
    // The prefixes match whole families, so "pcm_s16le" needs no entry of its own.
    return encoder.substr(0, 4) == "pcm_" || encoder.substr(0, 6) == "adpcm_" ||
           encoder == "flac" || encoder == "alac";
}

}  // namespace

bool CanFitIntoSize(const Preset& preset)
{
    const std::uint32_t flags = preset.settings().flags;
    const VideoCodec* video = preset.videoCodec();
    const AudioCodec* audio = preset.audioCodec();
    // The picture settles it alone: FLAC sound beside it does not matter.
    if (preset.format().HasVideo() && (flags & kVideoDisabled) == 0 && video != nullptr)
        return !video->encoderName.empty() && video->key != "gif";
    if (preset.format().HasAudio() && (flags & kAudioDisabled) == 0 && audio != nullptr)
        return !LosslessSound(audio->encoderName);
    return false;
}

}  // namespace pellumar
