#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace pellumar {

// printf for integers only, independent of the locale and safe with any format text:
// "%d" with an optional "0" flag, a width and "l"/"ll" length letters places the next value;
// "%%" places a percent sign; every other character is copied. A conversion without a value
// left places nothing.
std::string FormatIntegers(std::string_view format, std::initializer_list<std::int64_t> values);

// scanf for integers only: "%d" skips white space and reads an optionally signed decimal number
// (saturated to the 32-bit range); white space in the format matches any run of white space,
// also none; any other character must match itself. Scanning stops at the first mismatch.
// Values that are not read keep what `out` held.
// @return the number of values read
int ScanIntegers(std::string_view text, std::string_view format, std::span<std::int32_t> out);

}  // namespace pellumar
