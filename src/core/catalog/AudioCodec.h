#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pellumar {

// One audio encoder choice as a format offers it: its key in stored presets, its display name,
// the encoder name handed to the engine, and the values the user may choose with their
// defaults. Audio values are always held to the lists (flags is 0 in every variant).
// Descriptors are plain data over static lists; a format keeps its own copies, and the
// address of a format's copy is the descriptor's identity.
struct AudioCodec {
    std::string_view key;
    std::string_view displayName;
    std::string_view encoderName;
    std::uint32_t flags = 0;
    std::span<const std::int32_t> channels;
    std::int32_t defaultChannels = 0;
    std::span<const std::int32_t> sampleRates;
    std::int32_t defaultSampleRate = 0;
    std::span<const std::int32_t> bitRates;
    std::int32_t defaultBitRate = 0;

    // Whether the list holds the value. Audio settings have no free flag.
    bool AllowsSampleRate(std::int64_t hertz) const;
    bool AllowsAudioBitRate(std::int64_t bitsPerSecond) const;
    bool AllowsChannels(std::int64_t channels) const;

    // Each takes the requested value, or the source's value when the request is 0 or less, and
    // returns it when the list holds it, else the codec's default.
    std::int32_t ResolveSampleRate(std::int32_t requested, std::int32_t fallback) const;
    std::int32_t ResolveAudioBitRate(std::int32_t requested, std::int32_t fallback) const;
    std::int32_t ResolveChannels(std::int32_t requested, std::int32_t fallback) const;
};

}  // namespace pellumar
