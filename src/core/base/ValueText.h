#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pellumar {

// The text forms of every time, bit rate, sample rate, channel count, frame rate and size that
// is shown, stored or typed. Numbers use the point as decimal separator whatever the locale.
// Integer formats are printf-style texts such as "%d x %d" (see FormatIntegers); real numbers
// are written with a fixed number of decimals (3 for "%.3f"). All functions are thread-safe.

// "%02d:%02d:%02d.%03d" of hours (not wrapped at 24), minutes, seconds and milliseconds.
std::string FormatTime(std::int32_t milliseconds);
// FormatTime of the microseconds times 0.001, truncated toward zero.
std::string FormatTimeMicro(std::int64_t microseconds);

// `format` applied to a and b; "Auto" instead when `autoText` is on and a or b is 0.
std::string FormatSize(std::int32_t a, std::int32_t b, std::string_view format, bool autoText);
std::string FormatPair(std::int32_t a, std::int32_t b, std::string_view format);

// num/den with `decimals` decimals, trailing zeros and then a trailing point removed;
// empty unless both are greater than 0.
std::string FormatRatio(std::int32_t num, std::int32_t den, int decimals);

// FormatRatio (plus " fps") when both numbers are non-zero; otherwise "Auto" or empty.
std::string FormatFrameRate(std::int32_t num, std::int32_t den, int decimals, bool fps,
                            bool autoText);
// kbit/s trimmed like FormatRatio (plus " kbps") when positive; 0 gives "Auto" or empty;
// a negative rate gives empty.
std::string FormatBitRate(std::int32_t bitsPerSecond, int decimals, bool kbps, bool autoText);
// `format` of the rate (plus " Hz") when positive; 0 gives "Auto" or empty; negative empty.
std::string FormatSampleRate(std::int32_t hertz, std::string_view format, bool hz, bool autoText);
// "Mono", "Stereo", "5.1", "Auto" (for 0 with autoText) or empty.
std::string FormatChannels(std::int32_t channels, bool autoText);
// A constant-quality value: the number when positive, "Off" for 0 (the bit rate applies),
// empty when negative.
std::string FormatQuality(std::int32_t quality);

// Milliseconds from a typed time: a text without ":" is a real number of seconds; otherwise
// "%d:%d:%d.%d" is scanned as hours, minutes, seconds and a millisecond count, missing numbers
// being 0 (so "1:02.500" is one hour two minutes). Results are held to the 32-bit range.
std::int32_t ParseTime(std::string_view text);

// The two integers that `format` (such as "%dx%d") reads from `text`; missing numbers are 0.
std::pair<std::int32_t, std::int32_t> ParsePair(std::string_view text, std::string_view format);

// The editable combo boxes of the codec editors exchange values in these forms.
std::string FormatBitRateField(std::int32_t bitsPerSecond);            // "1500", "Auto" for 0
std::int32_t ParseBitRateField(std::string_view text);                 // leading integer times 1000
std::string FormatFrameRateField(std::int32_t num, std::int32_t den);  // "29.97", "Auto"
std::pair<std::int32_t, std::int32_t> ParseFrameRateField(std::string_view text);  // x/1000
std::string FormatSizeField(std::int32_t width, std::int32_t height);              // "720 x 480"
std::pair<std::int32_t, std::int32_t> ParseSizeField(std::string_view text);

}  // namespace pellumar
