#include "core/engine/PresetOptions.h"

#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/engine/EngineOptions.h"

namespace pellumar {

void ApplyPresetToOptions(EngineOptions& options, const Preset& preset,
                          const VideoStreamValues* video, const AudioStreamValues* audio)
{
    const ResolvedSettings r = preset.format().FillSettings(preset, video, audio);
    if (!r.muxer.empty())
        options.containerFormat = r.muxer;

    if ((r.flags & kFormatHasAudio) != 0 && (r.flags & kAudioDisabled) == 0) {
        if (!r.audioEncoder.empty())
            options.audioCodec = r.audioEncoder;
        if (r.channels > 0)
            options.channels = r.channels;
        if (r.sampleRate > 0)
            options.sampleRate = r.sampleRate;
        if (r.audioBitRate > 0)
            options.audioBitRate = r.audioBitRate;
    } else {
        options.audioDisabled = true;
    }

    if ((r.flags & kFormatHasVideo) != 0 && (r.flags & kVideoDisabled) == 0) {
        if (!r.videoEncoder.empty())
            options.videoCodec = r.videoEncoder;
        if (r.width > 0 && r.height > 0) {
            options.width = r.width;
            options.height = r.height;
            // The fixed sizes of the Modern formats bound the picture; the described formats'
            // are the frames their devices need. ("Auto", resolved to the source's size, is no
            // bound.)
            const PresetSettings& asked = preset.settings();
            options.fitInside = preset.format().AddedLater() && asked.width > 0 && asked.height > 0;
        }
        if (r.frameRateNum > 0 && r.frameRateDen > 0) {
            options.frameRateNum = r.frameRateNum;
            options.frameRateDen = r.frameRateDen;
        }
        if (r.videoBitRate > 0)
            options.videoBitRate = r.videoBitRate;
        if (r.quality > 0)
            options.videoQuality = r.quality;
        if (r.speed > 0)
            options.videoSpeed = r.speed;
        if ((r.flags & kTenBit) != 0)
            options.videoBitDepth = 10;
    } else {
        options.videoDisabled = true;
    }

    if (preset.format().PixelFormat() >= 0)
        options.pixelFormat = preset.format().PixelFormat();
}

}  // namespace pellumar
