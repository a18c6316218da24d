#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ItemSettings.h"

namespace pellumar::cli {

// Readers of option values. Each stores the value and returns an empty string when `text` is
// accepted; otherwise it leaves the value alone and returns why not, for the usage message.

// "START-END", split at the one '-': each time either seconds ("10", "20.5") or
// "H:MM:SS" with an optional ".mmm" (as the program writes times); the end after the start.
std::string ReadRange(std::string_view text, ItemSettings::Range& range);

// "L,T,R,B": four whole numbers of pixels from 0 to 65535 ("auto" is the option's own).
std::string ReadCrop(std::string_view text, ItemSettings::Crop& crop);

// A whole number from `low` to `high`, digits only.
std::string ReadNumber(std::string_view text, std::int64_t low, std::int64_t high,
                       std::int64_t& value);

// A size in bytes: a whole number, or one followed by K, M or G for kilobytes, megabytes or
// gigabytes of 1024
// ("25M"), as the Clip page's KB field counts; from 1 byte to 1024 GB.
std::string ReadSize(std::string_view text, std::int64_t& bytes);

}  // namespace pellumar::cli
