#include <algorithm>

#include "catalog/AudioCodec.h"
#include "catalog/VideoCodec.h"

namespace pellumar {

namespace {

template <typename T>
bool Contains(std::span<const T> list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::int32_t ResolveInList(std::span<const std::int32_t> list, std::int32_t defaultValue,
                           std::int32_t requested, std::int32_t fallback)
{
    const std::int32_t value = requested > 0 ? requested : fallback;
    return Contains(list, value) ? value : defaultValue;
}

}  // namespace

std::int32_t AudioCodec::ResolveSampleRate(std::int32_t requested, std::int32_t fallback) const
{
    return ResolveInList(sampleRates, defaultSampleRate, requested, fallback);
}

std::int32_t AudioCodec::ResolveAudioBitRate(std::int32_t requested, std::int32_t fallback) const
{
    return ResolveInList(bitRates, defaultBitRate, requested, fallback);
}

std::int32_t AudioCodec::ResolveChannels(std::int32_t requested, std::int32_t fallback) const
{
    return ResolveInList(channels, defaultChannels, requested, fallback);
}

FrameSize VideoCodec::ResolveSize(FrameSize requested, FrameSize fallback) const
{
    const bool unset = requested.width <= 0 || requested.height <= 0;
    const FrameSize value = unset ? fallback : requested;
    if ((flags & kAnyFrameSize) != 0 || Contains(sizes, value))
        return value;
    return defaultSize;
}

FrameRate VideoCodec::ResolveFrameRate(FrameRate requested, FrameRate fallback) const
{
    const bool unset = requested.num <= 0 || requested.den <= 0;
    const FrameRate value = unset ? fallback : requested;
    if ((flags & kAnyFrameRate) != 0 || Contains(frameRates, value))
        return value;
    return defaultFrameRate;
}

std::int32_t VideoCodec::ResolveVideoBitRate(std::int32_t requested, std::int32_t fallback) const
{
    const std::int32_t value = requested > 0 ? requested : fallback;
    if ((flags & kAnyBitRate) != 0 || Contains(bitRates, value))
        return value;
    return defaultBitRate;
}

}  // namespace pellumar
