#pragma once

#include <string_view>
#include <vector>

namespace pellumar {

// The UTF-8 byte-order mark, which a text file may start with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines of a text file: a line ends at LF, and a CR right before the LF goes with it.
// A UTF-8 byte-order mark at the start is dropped. The views point into `bytes`.
std::vector<std::string_view> SplitPlaylistLines(std::string_view bytes);

// Without leading / trailing white space (blank, tab, CR, LF, vertical tab, form feed).
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);

// ASCII letters compared without regard to case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace pellumar
