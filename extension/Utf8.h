#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrelix {

// Whether `text` is strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
// A zero byte is a character like any other.
bool IsUtf8(std::string_view text);

// Appends one UTF-16 code unit as UTF-8; false (and nothing appended) for a surrogate, which has
// no UTF-8 form of its own.
bool AppendUtf16Unit(std::string& text, std::uint16_t unit);

}  // namespace tobrelix
