/*
 * Decides which settings a codec row accepts and which value replaces one left on Auto. The Allows
 * methods test against the row's lists; size, frame rate and video bit rate may also pass by
 * kFreeVideoBounds when the matching flag is set. Their Resolve partners keep an allowed request,
 * turn a refused one into the row's default, and try the source's fallback only when nothing was
 * requested. Quality and speed take no fallback.
 */
#include <algorithm>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/VideoCodec.h"

namespace pellumar {

namespace {

// The value is compared at 64 bits, so 4295011396 (2^32 + 44100) does not wrap round to a listed
// 44100.
bool ListHolds(std::span<const std::int32_t> list, std::int64_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename T>
bool ListHolds(std::span<const T> list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool InBounds(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}

// a/b compared with c/d for positive denominators, without overflow.
bool RateBelow(FrameRate a, FrameRate b)
{
    // For 30000/1001 against 30/1 this compares 30000 with 30030, so the first is below.
    return std::int64_t{a.num} * b.den < std::int64_t{b.num} * a.den;
}

std::int32_t ResolveInList(std::span<const std::int32_t> list, std::int32_t defaultValue,
                           std::int32_t requested, std::int32_t fallback)
{
    // A refused request goes to the default, not to the fallback. With 44100 and 48000 listed,
    // default 44100 and fallback 48000, a request of 0 gives 48000 but 22050 gives 44100.
    const std::int32_t value = requested > 0 ? requested : fallback;
    return ListHolds(list, value) ? value : defaultValue;
}

}  // namespace

bool AudioCodec::AllowsSampleRate(std::int64_t hertz) const
{
    return ListHolds(sampleRates, hertz);
}

bool AudioCodec::AllowsAudioBitRate(std::int64_t bitsPerSecond) const
{
    return ListHolds(bitRates, bitsPerSecond);
}

bool AudioCodec::AllowsChannels(std::int64_t count) const
{
    return ListHolds(channels, count);
}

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

bool VideoCodec::AllowsSize(FrameSize size) const
{
    if (ListHolds(sizes, size))
        return true;
    const FreeVideoBounds& b = kFreeVideoBounds;
    return (flags & kAnyFrameSize) != 0 && InBounds(size.width, b.minSide, b.maxSide) &&
           InBounds(size.height, b.minSide, b.maxSide);
}

bool VideoCodec::AllowsFrameRate(FrameRate rate) const
{
    if (ListHolds(frameRates, rate))
        return true;
    const FreeVideoBounds& b = kFreeVideoBounds;
    // The signs are checked first because cross-multiplying needs positive denominators. The
    // negated tests make both bounds inclusive.
    return (flags & kAnyFrameRate) != 0 && rate.num > 0 && rate.den > 0 &&
           !RateBelow(rate, b.minFrameRate) && !RateBelow(b.maxFrameRate, rate);
}

bool VideoCodec::AllowsVideoBitRate(std::int64_t bitsPerSecond) const
{
    if (ListHolds(bitRates, bitsPerSecond))
        return true;
    const FreeVideoBounds& b = kFreeVideoBounds;
    return (flags & kAnyBitRate) != 0 && InBounds(bitsPerSecond, b.minBitRate, b.maxBitRate);
}

FrameSize VideoCodec::ResolveSize(FrameSize requested, FrameSize fallback) const
{
    if (requested.width > 0 && requested.height > 0)
        return AllowsSize(requested) ? requested : defaultSize;
    // Reached when either side is zero or negative. With the flag set the fallback is returned as
    // it is, without the bounds that AllowsSize puts on a request.
    if ((flags & kAnyFrameSize) != 0 || ListHolds(sizes, fallback))
        return fallback;
    return defaultSize;
}

FrameRate VideoCodec::ResolveFrameRate(FrameRate requested, FrameRate fallback) const
{
    if (requested.num > 0 && requested.den > 0)
        return AllowsFrameRate(requested) ? requested : defaultFrameRate;
    if ((flags & kAnyFrameRate) != 0 || ListHolds(frameRates, fallback))
        return fallback;
    return defaultFrameRate;
}

std::int32_t VideoCodec::ResolveVideoBitRate(std::int32_t requested, std::int32_t fallback) const
{
    if (requested > 0)
        return AllowsVideoBitRate(requested) ? requested : defaultBitRate;
    if ((flags & kAnyBitRate) != 0 || ListHolds(bitRates, fallback))
        return fallback;
    return defaultBitRate;
}

bool VideoCodec::AllowsQuality(std::int64_t quality) const
{
    return ListHolds(qualities, quality);
}

bool VideoCodec::AllowsSpeed(std::int64_t speed) const
{
    return std::any_of(speeds.begin(), speeds.end(),
                       [speed](const SpeedStep& step) { return step.value == speed; });
}

std::int32_t VideoCodec::ResolveQuality(std::int32_t requested) const
{
    // 0 is the answer for a codec without a quality setting; otherwise an unlisted request becomes
    // the default.
    if (!OffersQuality())
        return 0;
    return AllowsQuality(requested) ? requested : defaultQuality;
}

std::int32_t VideoCodec::ResolveSpeed(std::int32_t requested) const
{
    if (!OffersSpeed())
        return 0;
    return AllowsSpeed(requested) ? requested : defaultSpeed;
}

std::string_view VideoCodec::SpeedText(std::int32_t speed) const
{
    for (const SpeedStep& step : speeds) {
        if (step.value == speed)
            return step.text;
    }
    // An unknown speed gives an empty view, so callers need no separate check before reading it.
    return {};
}

}  // namespace pellumar
