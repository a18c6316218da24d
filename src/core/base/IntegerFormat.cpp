#include "core/base/IntegerFormat.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace pellumar {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatIntegers(std::string_view format, std::initializer_list<std::int64_t> values)
{
    std::string out;
    const std::int64_t* next = values.begin();
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j + 1;
            continue;
        }
        bool zeroPad = false;
        if (j < format.size() && format[j] == '0') {
            zeroPad = true;
            ++j;
        }
        std::size_t width = 0;
        while (j < format.size() && IsDigit(format[j]))
            width =
                std::min<std::size_t>(width * 10 + static_cast<std::size_t>(format[j++] - '0'), 64);
        while (j < format.size() && format[j] == 'l')
            ++j;
        if (j >= format.size() || format[j] != 'd') {
            // Not a conversion this formatter knows: copy it as written.
            out.append(format.substr(i, j - i));
            i = j;
            continue;
        }
        i = j + 1;
        if (next == values.end())
            continue;
        const std::int64_t value = *next++;
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
        std::string_view sign;
        if (!text.empty() && text.front() == '-') {
            sign = "-";
            text.remove_prefix(1);
        }
        const std::size_t length = sign.size() + text.size();
        const std::size_t pad = width > length ? width - length : 0;
        if (zeroPad) {
            out += sign;
            out.append(pad, '0');
        } else {
            out.append(pad, ' ');
            out += sign;
        }
        out += text;
    }
    return out;
}

int ScanIntegers(std::string_view text, std::string_view format, std::span<std::int32_t> out)
{
    std::size_t t = 0;
    std::size_t f = 0;
    int count = 0;
    while (f < format.size()) {
        const char c = format[f];
        if (IsSpace(c)) {
            while (t < text.size() && IsSpace(text[t]))
                ++t;
            ++f;
            continue;
        }
        if (c == '%' && f + 1 < format.size() && format[f + 1] == 'd') {
            if (static_cast<std::size_t>(count) >= out.size())
                return count;
            while (t < text.size() && IsSpace(text[t]))
                ++t;
            std::size_t p = t;
            bool negative = false;
            if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
                negative = text[p] == '-';
                ++p;
            }
            if (p >= text.size() || !IsDigit(text[p]))
                return count;
            std::int64_t value = 0;
            constexpr std::int64_t kLimit =
                std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
            while (p < text.size() && IsDigit(text[p])) {
                value = std::min(value * 10 + (text[p] - '0'), kLimit);
                ++p;
            }
            if (negative)
                value = -value;
            value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
            out[static_cast<std::size_t>(count++)] = static_cast<std::int32_t>(value);
            t = p;
            f += 2;
            continue;
        }
        if (c == '%' && f + 1 < format.size() && format[f + 1] == '%')
            ++f;
        if (t >= text.size() || text[t] != format[f])
            return count;
        ++t;
        ++f;
    }
    return count;
}

}  // namespace pellumar
