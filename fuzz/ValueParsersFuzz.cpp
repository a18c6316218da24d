// Every reader of typed or stored values (times, sizes, rates, crop margins, numbers) on the
// same text: each answers, what it answers lies in its range, a value written out and read
// again comes back, and a plain decimal number of seconds with up to three decimals reads as
// exactly that many milliseconds (no binary rounding lost on the way).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "PlayRequest.h"
#include "base/OptionValues.h"
#include "core/base/ValueText.h"
#include "kestrum/EncoderLine.h"

namespace {

// The milliseconds of a text made of at most nine digits, optionally followed by a point and
// at most three digits (at least one digit in all); nullopt for any other text.
std::optional<std::int64_t> ExactMilliseconds(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.size() > 9 || fraction.size() > 3 || !digits(whole) || !digits(fraction) ||
        (whole.empty() && fraction.empty()))
        return std::nullopt;
    std::int64_t ms = 0;
    for (char c : whole)
        ms = ms * 10 + (c - '0');
    std::int64_t scale = 100;
    ms *= 1000;
    for (char c : fraction) {
        ms += (c - '0') * scale;
        scale /= 10;
    }
    return ms;
}

void Times(std::string_view text)
{
    const std::int32_t ms = pellumar::ParseTime(text);
    if (ms >= 0)
        FUZZ_CHECK(pellumar::ParseTime(pellumar::FormatTime(ms)) == ms);

    std::int64_t lineMs = 0;
    if (kestrum::ParseLineTime(text, lineMs)) {
        FUZZ_CHECK(lineMs >= 0 && lineMs <= std::numeric_limits<std::int32_t>::max());
        std::int64_t back = -1;
        const auto narrow = static_cast<std::int32_t>(lineMs);
        FUZZ_CHECK(kestrum::ParseLineTime(kestrum::FormatLineTime(narrow), back) && back == lineMs);
    }

    const std::optional<double> seconds = vantrel::ParsePlayerTime(text);
    if (seconds)
        FUZZ_CHECK(!std::isnan(*seconds) && *seconds >= 0);

    if (const std::optional<std::int64_t> exact = ExactMilliseconds(text)) {
        const std::int64_t held =
            std::min<std::int64_t>(*exact, std::numeric_limits<std::int32_t>::max());
        FUZZ_CHECK(ms == held);
        // The engine's line takes no time that starts with the point.
        std::int64_t read = -1;
        if (text.front() != '.')
            FUZZ_CHECK(kestrum::ParseLineTime(text, read) && read == held);
        FUZZ_CHECK(seconds && std::llround(*seconds * 1000.0) == *exact);
    }

    pellumar::cli::ItemSettings::Range range;
    if (pellumar::cli::ReadRange(text, range).empty())
        FUZZ_CHECK(range.startMs >= 0 && range.endMs > range.startMs);
}

void SizesAndRates(std::string_view text)
{
    for (std::string_view format : {"%d x %d", "%dx%d", "%d:%d", "%d/%d"}) {
        const auto [a, b] = pellumar::ParsePair(text, format);
        FUZZ_CHECK(pellumar::ParsePair(pellumar::FormatPair(a, b, format), format) ==
                   std::make_pair(a, b));
    }
    const auto [width, height] = pellumar::ParseSizeField(text);
    if (width > 0 && height > 0)
        FUZZ_CHECK(pellumar::ParseSizeField(pellumar::FormatSizeField(width, height)) ==
                   std::make_pair(width, height));

    const std::int32_t bitRate = pellumar::ParseBitRateField(text);
    FUZZ_CHECK(bitRate % 1000 == 0 || bitRate == std::numeric_limits<std::int32_t>::max() ||
               bitRate == std::numeric_limits<std::int32_t>::min());
    if (bitRate > 0 && bitRate % 1000 == 0)
        FUZZ_CHECK(pellumar::ParseBitRateField(pellumar::FormatBitRateField(bitRate)) == bitRate);

    const auto [num, den] = pellumar::ParseFrameRateField(text);
    FUZZ_CHECK((num == 0 && den == 0) || (num >= 10 && den == 1000));
    if (num > 0)
        FUZZ_CHECK(pellumar::ParseFrameRateField(pellumar::FormatFrameRateField(num, den)) ==
                   std::make_pair(num, den));
    if (const std::optional<std::int64_t> exact = ExactMilliseconds(text);
        exact && *exact >= 10 && *exact <= std::numeric_limits<std::int32_t>::max())
        FUZZ_CHECK(num == *exact);
}

void CommandLineValues(std::string_view text)
{
    pellumar::cli::ItemSettings::Crop crop;
    if (pellumar::cli::ReadCrop(text, crop).empty()) {
        for (std::int32_t margin : {crop.left, crop.top, crop.right, crop.bottom})
            FUZZ_CHECK(margin >= 0 && margin <= 65535);
    }
    const std::pair<std::int64_t, std::int64_t> bounds[] = {
        {0, 65535}, {1, 64}, {std::numeric_limits<std::int64_t>::min(), 0}};
    for (const auto& [low, high] : bounds) {
        std::int64_t value = low - (low > std::numeric_limits<std::int64_t>::min() ? 1 : 0);
        const std::int64_t before = value;
        if (pellumar::cli::ReadNumber(text, low, high, value).empty())
            FUZZ_CHECK(value >= low && value <= high);
        else
            FUZZ_CHECK(value == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = pellumar::fuzz::InputText(data, size);
    Times(text);
    SizesAndRates(text);
    CommandLineValues(text);
    return 0;
}
