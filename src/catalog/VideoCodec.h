#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/AudioCodec.h"
#include "catalog/CodecValues.h"

namespace pellumar {

// Bits of VideoCodec::flags: a free setting is not held to its list, which then only offers
// suggestions (the editors show an editable box for it).
enum VideoCodecFlag : std::uint32_t {
    kAnyFrameRate = 1,
    kAnyBitRate = 2,
    kAnyFrameSize = 4,
};

// One video encoder choice as a format offers it; see AudioCodec for the ownership rules.
// An empty encoder name (GIF) names no video codec to the engine.
struct VideoCodec {
    std::string_view key;
    std::string_view displayName;
    std::string_view encoderName;
    std::uint32_t flags = 0;
    std::span<const FrameSize> sizes;
    FrameSize defaultSize;
    std::span<const FrameRate> frameRates;
    FrameRate defaultFrameRate;
    std::span<const std::int32_t> bitRates;
    std::int32_t defaultBitRate = 0;
    // When not empty, replaces the format's audio codecs while this video codec is chosen.
    std::span<const AudioCodec> ownAudioCodecs;
    std::int32_t defaultOwnAudioCodec = 0;

    // Take the requested value, or the source's when the request is not set (a width or height
    // of 0 or less, a bit rate of 0 or less); keep it when the matching free flag is set or the
    // list holds it, else return the codec's default.
    FrameSize ResolveSize(FrameSize requested, FrameSize fallback) const;
    FrameRate ResolveFrameRate(FrameRate requested, FrameRate fallback) const;
    std::int32_t ResolveVideoBitRate(std::int32_t requested, std::int32_t fallback) const;
};

}  // namespace pellumar
