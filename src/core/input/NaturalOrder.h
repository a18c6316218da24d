#pragma once

#include <string_view>

namespace pellumar {

// Compares two file names the way file managers list them: runs of ASCII digits by their
// value ("clip 2" before "clip 10", "007" equal to "7"), ASCII letters without regard to case,
// every other byte (also each byte of a UTF-8 sequence) by its unsigned value; a digit run
// stands where a digit byte would. Names equal that way are ordered by their plain bytes, so
// only identical names compare equal. Independent of the locale; a strict total order.
// @return < 0 when `a` comes first, 0 when the names are identical, > 0 when `b` comes first
int CompareNatural(std::string_view a, std::string_view b);

}  // namespace pellumar
