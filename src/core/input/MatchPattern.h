#pragma once

#include <cstddef>
#include <string_view>

namespace pellumar {

// True when the whole of `text` matches `pattern`, byte by byte, ASCII letters regardless of
// case. Pattern elements: "*" any run (also of "/"); the character 26 any run that lies before
// the first "." of the rest of the text (all of it when there is none); "?" one character;
// "[set]" and "[!set]" one character in or not in the set, with ranges "a-z" and "`" quoting
// the next character (a set without "]" never matches); "`x" the character x itself; "!" the
// rest of the pattern must not match the rest of the text; anything else itself. A trailing
// "`" or "!" never matches. Runs in time proportional to pattern length times text length.
// Patterns longer than kMaxPatternLength are refused (never match). Thread-safe.
inline constexpr std::size_t kMaxPatternLength = 1023;

bool MatchPattern(std::string_view pattern, std::string_view text);

}  // namespace pellumar
