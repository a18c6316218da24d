/*
 * Turns the text of option values into times, crops, sizes and whole numbers. Each reader first
 * checks the shape of the text, then its bounds, and works in locals until every check has passed.
 * ReadCrop and ReadSize hand their digits to ReadNumber, while ReadRange sends both halves through
 * ReadTime, which calls ParseTime only on text of a known form.
 */
#include "base/OptionValues.h"

#include <charconv>
#include <limits>

#include "core/base/ValueText.h"

namespace pellumar::cli {

namespace {

// Empty text fails, so a caller that allows an empty part, as IsSeconds does around the point,
// must test for that first.
bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Seconds as a decimal number: "10", "20.5", "20.", ".5".
bool IsSeconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    // A second point ends up in the fraction and fails there as a non-digit: "1.2.3" leaves "2.3".
    // A lone "." fails because both sides are empty.
    if (point == std::string_view::npos)
        return AllDigits(text);
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction)) &&
           !(whole.empty() && fraction.empty());
}

bool IsBelowSixty(std::string_view twoDigits)
{
    // With exactly two digits, the first one decides: "59" passes and "60" does not.
    return twoDigits.size() == 2 && AllDigits(twoDigits) && twoDigits[0] < '6';
}

// "H:MM:SS" or "H:MM:SS.mmm": the form the value parser reads without surprises (it takes
// the part after the point as a count of milliseconds, so that part has three digits).
bool IsClockTime(std::string_view text)
{
    const std::size_t first = text.find(':');
    // Without any colon, first + 1 wraps to 0 and this search finds nothing either, so both
    // results can be tested together afterwards.
    const std::size_t second = text.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return false;
    std::string_view seconds = text.substr(second + 1);
    const std::size_t point = seconds.find('.');
    if (point != std::string_view::npos) {
        const std::string_view millis = seconds.substr(point + 1);
        if (millis.size() != 3 || !AllDigits(millis))
            return false;
        seconds = seconds.substr(0, point);
    }
    // A third colon stays in the seconds, where the two-character check refuses it. The hours may
    // have any number of digits.
    return AllDigits(text.substr(0, first)) &&
           IsBelowSixty(text.substr(first + 1, second - first - 1)) && IsBelowSixty(seconds);
}

std::string ReadTime(std::string_view text, std::int32_t& ms)
{
    if (!IsSeconds(text) && !IsClockTime(text))
        return "'" + std::string(text) + "' is not a time (write seconds such as 10.5, or " +
               "H:MM:SS.mmm such as 0:00:10.500)";
    const std::int32_t value = ParseTime(text);
    // The largest 32-bit value counts as too long, so no accepted time exceeds 2147483646 ms,
    // about 24.8 days.
    if (value == std::numeric_limits<std::int32_t>::max())
        return "'" + std::string(text) + "' is too long a time";
    ms = value;
    return {};
}

}  // namespace

std::string ReadRange(std::string_view text, ItemSettings::Range& range)
{
    const std::size_t dash = text.find('-');
    // Times carry no sign, so a second dash is an error. A missing side, as in "10-", gets past
    // this test but is refused by ReadTime as empty text.
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos)
        return "a range is START-END";
    ItemSettings::Range read;
    std::string error = ReadTime(text.substr(0, dash), read.startMs);
    if (error.empty())
        error = ReadTime(text.substr(dash + 1), read.endMs);
    if (!error.empty())
        return error;
    if (read.endMs <= read.startMs)
        return "the end must come after the start";
    range = read;
    return {};
}

std::string ReadCrop(std::string_view text, ItemSettings::Crop& crop)
{
    std::int32_t* const fields[] = {&crop.left, &crop.top, &crop.right, &crop.bottom};
    std::int64_t values[4] = {};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', start);
        // The comma must be missing at the fourth piece and nowhere else: "1,2,3" fails at i == 2,
        // "1,2,3,4,5" at i == 3.
        if ((comma == std::string_view::npos) != (i == 3))
            return "a crop is four numbers L,T,R,B, or auto";
        const std::string_view piece = text.substr(start, comma - start);
        if (!ReadNumber(piece, 0, 65535, values[i]).empty())
            return "a crop is four numbers L,T,R,B from 0 to 65535, or auto";
        start = comma + 1;
    }
    for (std::size_t i = 0; i < 4; ++i)
        *fields[i] = static_cast<std::int32_t>(values[i]);
    return {};
}

std::string ReadSize(std::string_view text, std::int64_t& bytes)
{
    constexpr std::int64_t kMost = std::int64_t{1} << 40;
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
    }
    // "K" alone leaves no digits and is refused; an unknown suffix such as "5T" keeps its letter
    // here and fails as a non-digit.
    const std::string_view digits = shift == 0 ? text : text.substr(0, text.size() - 1);
    std::int64_t number = 0;
    // The limit is scaled down before the number is scaled up, so the shift cannot overflow: with
    // G the most is 1024, and 1024 << 30 is exactly kMost.
    if (!ReadNumber(digits, 1, kMost >> shift, number).empty())
        return "a size in bytes is needed: a whole number, or one with K, M or G (25M), up to "
               "1024G";
    bytes = number << shift;
    return {};
}

std::string ReadNumber(std::string_view text, std::int64_t low, std::int64_t high,
                       std::int64_t& value)
{
    std::int64_t read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    // from_chars alone would take a minus sign and stop quietly at the first non-digit, hence the
    // digit check. Digits too many for 64 bits come back as an error.
    if (!AllDigits(text) || error != std::errc() || end != text.data() + text.size() ||
        read < low || read > high)
        return "a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
               " is needed";
    value = read;
    return {};
}

}  // namespace pellumar::cli
