#pragma once

#include <cstdint>
#include <string>

namespace pellumar {

// A preset's settings resolved by its format against one source (OutputFormat::FillSettings):
// what the engine is asked for. Values are the codecs' resolutions, the source's values standing
// in for "Auto"; 0 (and empty names) where a side has no resolved codec or no source stream.
struct ResolvedSettings {
    std::string muxer;        // FFmpeg's muxer name
    std::uint32_t flags = 0;  // the preset's PresetFlag bits with the format's carry bits
    std::string audioEncoder;
    std::int32_t sampleRate = 0;    // Hz
    std::int32_t audioBitRate = 0;  // bit/s
    std::int32_t channels = 0;
    std::string videoEncoder;
    std::int32_t frameRateNum = 0;
    std::int32_t frameRateDen = 0;
    std::int32_t videoBitRate = 0;  // bit/s; 0 when a quality replaces it
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t quality = 0;  // the codec's constant quality, 0 for none
    std::int32_t speed = 0;    // the codec's speed step, 0 for its default
};

}  // namespace pellumar
