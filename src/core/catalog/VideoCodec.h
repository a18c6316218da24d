#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/CodecValues.h"

namespace pellumar {

// Bits of VideoCodec::flags: a free setting is not held to its list, which then only offers
// suggestions (the editors show an editable box for it).
enum VideoCodecFlag : std::uint32_t {
    kAnyFrameRate = 1,
    kAnyBitRate = 2,
    kAnyFrameSize = 4,
    kOffersTenBit = 8,  // the encoder also codes 10 bits per sample (PresetFlag kTenBit)
};

// One step of an encoder's speed scale: the value stored in presets and handed to the engine,
// and the text the editors show for it.
struct SpeedStep {
    std::int32_t value;
    std::string_view text;
};

// What a free setting accepts besides its list. A value outside these bounds is not allowed
// even when the setting is free: it would only reach the engine as a wrapped or absurd number.
struct FreeVideoBounds {
    std::int32_t minSide;  // pixels, for width and height alike
    std::int32_t maxSide;
    FrameRate minFrameRate;  // frames per second as a fraction
    FrameRate maxFrameRate;
    std::int32_t minBitRate;  // bit/s
    std::int32_t maxBitRate;
};

inline constexpr FreeVideoBounds kFreeVideoBounds{16, 8192, {1, 100}, {240, 1}, 1000, 1000000000};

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
    // Constant quality: the values offered (0 is "Off": the bit rate applies), in display
    // order, and the default. Empty for encoders that are driven by bit rate only.
    std::span<const std::int32_t> qualities;
    std::int32_t defaultQuality = 0;
    // The encoder's speed scale in display order and its default step; empty when the encoder
    // has none. A speed of 0 in a preset is "not set" and resolves to the default step.
    std::span<const SpeedStep> speeds;
    std::int32_t defaultSpeed = 0;

    bool OffersQuality() const { return !qualities.empty(); }
    bool OffersSpeed() const { return !speeds.empty(); }
    bool OffersTenBit() const { return (flags & kOffersTenBit) != 0; }
    bool AllowsQuality(std::int64_t quality) const;
    bool AllowsSpeed(std::int64_t speed) const;

    // Whether the codec takes the value: the list holds it, or the setting is free and the
    // value lies within kFreeVideoBounds (both numbers of a size or frame rate positive).
    bool AllowsSize(FrameSize size) const;
    bool AllowsFrameRate(FrameRate rate) const;
    bool AllowsVideoBitRate(std::int64_t bitsPerSecond) const;

    // Take the requested value, or the source's when the request is not set (a width or height
    // of 0 or less, a bit rate of 0 or less). A requested value is kept when the codec allows
    // it; the source's value when the list holds it or the setting is free (the engine fits a
    // source's own values to the encoder). Anything else gives the codec's default.
    FrameSize ResolveSize(FrameSize requested, FrameSize fallback) const;
    FrameRate ResolveFrameRate(FrameRate requested, FrameRate fallback) const;
    std::int32_t ResolveVideoBitRate(std::int32_t requested, std::int32_t fallback) const;
    // The requested quality when the codec offers it (0, "Off", included), else the default;
    // always 0 for a codec without a quality scale.
    std::int32_t ResolveQuality(std::int32_t requested) const;
    // The requested speed when it is a step of the scale, else the default step; 0 for a
    // codec without a speed scale.
    std::int32_t ResolveSpeed(std::int32_t requested) const;
    // The text of a step ("medium", "8"), or the empty text when `speed` is none of them.
    std::string_view SpeedText(std::int32_t speed) const;
};

}  // namespace pellumar
