// MatchPattern with a pattern and a name from the input (cut at the first NUL byte). Whatever
// they are, it answers (the fuzzer's time limit catches a match that does not end in time),
// and the answers hold together: "*" matches every name, a pattern that quotes every character
// of the name matches it in either case, an over-long pattern matches nothing, and a non-empty
// pattern with "!" in front matches exactly the names the pattern does not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "core/input/MatchPattern.h"

namespace {

// A pattern that matches `name` and nothing else (but for ASCII case).
std::string Literal(std::string_view name)
{
    std::string pattern;
    for (char c : name) {
        pattern += '`';
        pattern += c;
    }
    return pattern;
}

std::string SwapCase(std::string_view text)
{
    std::string swapped(text);
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return swapped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [pattern, name] = pellumar::fuzz::SplitTwo(pellumar::fuzz::InputText(data, size));
    const bool matches = pellumar::MatchPattern(pattern, name);
    if (pattern.size() > pellumar::kMaxPatternLength)
        FUZZ_CHECK(!matches);
    FUZZ_CHECK(pellumar::MatchPattern(pattern, SwapCase(name)) == matches);
    FUZZ_CHECK(pellumar::MatchPattern("*", name));

    const std::string literal = Literal(name);
    if (literal.size() <= pellumar::kMaxPatternLength) {
        FUZZ_CHECK(pellumar::MatchPattern(literal, name));
        FUZZ_CHECK(pellumar::MatchPattern(literal, SwapCase(name)));
        FUZZ_CHECK(pellumar::MatchPattern("*" + literal, name));
        FUZZ_CHECK(!pellumar::MatchPattern(literal + "?", name));
    }
    if (!pattern.empty() && pattern.size() < pellumar::kMaxPatternLength)
        FUZZ_CHECK(pellumar::MatchPattern("!" + std::string(pattern), name) != matches);
    return 0;
}
