#include "core/base/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/base/IntegerFormat.h"

namespace pellumar {

namespace {

constexpr std::string_view kAuto = "Auto";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::int32_t SaturateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), kMin, kMax));
}

std::int32_t SaturateToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// `value` times 1000 as its decimal text says it: the binary number lies a hair off the text
// ("1.001" is 1.000999...), so the product is rounded to a millionth before anything
// truncates it.
double Thousandfold(double value)
{
    return std::round(value * 1e6) / 1000.0;
}

// The fixed-point text of `value`, then trailing "0"s and then a trailing "." removed.
std::string FormatTrimmed(double value, int decimals)
{
    std::array<char, 400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, std::clamp(decimals, 0, 17));
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        while (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

// A real number read the way the C library's scanf and atof read one: leading white space,
// an optional sign, then as much of a number as there is. No number gives 0.
double ReadLeadingReal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    const char* first = text.data() + i;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    else if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

}  // namespace

std::string FormatTime(std::int32_t milliseconds)
{
    const std::int32_t seconds = milliseconds / 1000;
    return FormatIntegers("%02d:%02d:%02d.%03d", {seconds / 3600, (seconds % 3600) / 60,
                                                  seconds % 60, milliseconds % 1000});
}

std::string FormatTimeMicro(std::int64_t microseconds)
{
    return FormatTime(SaturateToInt32(static_cast<double>(microseconds) * 0.001));
}

std::string FormatSize(std::int32_t a, std::int32_t b, std::string_view format, bool autoText)
{
    if (autoText && (a == 0 || b == 0))
        return std::string(kAuto);
    return FormatIntegers(format, {a, b});
}

std::string FormatPair(std::int32_t a, std::int32_t b, std::string_view format)
{
    return FormatIntegers(format, {a, b});
}

std::string FormatRatio(std::int32_t num, std::int32_t den, int decimals)
{
    if (num <= 0 || den <= 0)
        return {};
    return FormatTrimmed(static_cast<double>(num) / den, decimals);
}

std::string FormatFrameRate(std::int32_t num, std::int32_t den, int decimals, bool fps,
                            bool autoText)
{
    if (num == 0 || den == 0)
        return autoText ? std::string(kAuto) : std::string();
    std::string text = FormatRatio(num, den, decimals);
    if (fps)
        text += " fps";
    return text;
}

std::string FormatBitRate(std::int32_t bitsPerSecond, int decimals, bool kbps, bool autoText)
{
    if (bitsPerSecond < 0)
        return {};
    if (bitsPerSecond == 0)
        return autoText ? std::string(kAuto) : std::string();
    std::string text = FormatTrimmed(bitsPerSecond * 0.001, decimals);
    if (kbps)
        text += " kbps";
    return text;
}

std::string FormatSampleRate(std::int32_t hertz, std::string_view format, bool hz, bool autoText)
{
    if (hertz < 0)
        return {};
    if (hertz == 0)
        return autoText ? std::string(kAuto) : std::string();
    std::string text = FormatIntegers(format, {hertz});
    if (hz)
        text += " Hz";
    return text;
}

std::string FormatChannels(std::int32_t channels, bool autoText)
{
    switch (channels) {
        case 0:
            return autoText ? std::string(kAuto) : std::string();
        case 1:
            return "Mono";
        case 2:
            return "Stereo";
        case 6:
            return "5.1";
        default:
            return {};
    }
}

std::string FormatQuality(std::int32_t quality)
{
    if (quality < 0)
        return {};
    return quality == 0 ? std::string("Off") : std::to_string(quality);
}

std::int32_t ParseTime(std::string_view text)
{
    if (text.find(':') == std::string_view::npos)
        return SaturateToInt32(Thousandfold(ReadLeadingReal(text)));
    std::int32_t parts[4] = {0, 0, 0, 0};
    ScanIntegers(text, "%d:%d:%d.%d", parts);
    const std::int64_t total =
        ((std::int64_t{parts[0]} * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
    return SaturateToInt32(total);
}

std::pair<std::int32_t, std::int32_t> ParsePair(std::string_view text, std::string_view format)
{
    std::int32_t values[2] = {0, 0};
    ScanIntegers(text, format, values);
    return {values[0], values[1]};
}

std::string FormatBitRateField(std::int32_t bitsPerSecond)
{
    return FormatBitRate(bitsPerSecond, 3, false, true);
}

std::int32_t ParseBitRateField(std::string_view text)
{
    std::int32_t kilobits[1] = {0};
    ScanIntegers(text, "%d", kilobits);
    return SaturateToInt32(std::int64_t{kilobits[0]} * 1000);
}

std::string FormatFrameRateField(std::int32_t num, std::int32_t den)
{
    return FormatFrameRate(num, den, 3, false, true);
}

std::pair<std::int32_t, std::int32_t> ParseFrameRateField(std::string_view text)
{
    const std::int32_t num = SaturateToInt32(Thousandfold(ReadLeadingReal(text)));
    if (num >= 10)
        return {num, 1000};
    return {0, 0};
}

std::string FormatSizeField(std::int32_t width, std::int32_t height)
{
    return FormatSize(width, height, "%d x %d", false);
}

std::pair<std::int32_t, std::int32_t> ParseSizeField(std::string_view text)
{
    return ParsePair(text, "%d x %d");
}

}  // namespace pellumar
