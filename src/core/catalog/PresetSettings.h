#pragma once

#include <cstdint>

#include "core/base/FixedText.h"

namespace pellumar {

// Bits of PresetSettings::flags.
enum PresetFlag : std::uint32_t {
    kFormatHasAudio = 1u << 0,  // set only in ResolvedSettings (OutputFormat::FillSettings)
    kFormatHasVideo = 1u << 1,  // likewise
    kAudioDisabled = 1u << 4,   // the output gets no audio
    kVideoDisabled = 1u << 5,   // the output gets no video
    kTenBit = 1u << 6,          // 10 bits per sample, where the video codec offers it
    kFavorite = 1u << 28,
};

// The settings record of one preset: its name, the codecs' keys and the values, where 0 (or the
// pair 0/0, 0x0) means "Auto": keep the source's value. What they resolve to for a source is a
// ResolvedSettings.
struct PresetSettings {
    FixedText<64> name;
    std::uint32_t flags = 0;
    FixedText<64> audioKey;
    std::int32_t sampleRate = 0;    // Hz
    std::int32_t audioBitRate = 0;  // bit/s
    std::int32_t channels = 0;
    FixedText<64> videoKey;
    std::int32_t frameRateNum = 0;
    std::int32_t frameRateDen = 0;
    std::int32_t videoBitRate = 0;  // bit/s
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Constant quality of the video codec (a rate factor for H.265 and AV1, a quality level for
    // VP9); 0 is "Off": the video bit rate applies. A preset with a quality ignores its bit rate.
    std::int32_t quality = 0;
    // A step of the video codec's speed scale (x265 preset, SVT-AV1 preset, VP9 cpu-used); 0 is
    // "not set", the codec's default step.
    std::int32_t speed = 0;
};

}  // namespace pellumar
