#include <gtest/gtest.h>

#include "core/input/MatchPattern.h"

namespace pellumar {
namespace {

struct MatchCase {
    std::string pattern;
    std::string text;
    bool matches;
};

class Match : public testing::TestWithParam<MatchCase> {};

TEST_P(Match, WholeText)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchPattern(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
}

const std::string kDosStar(1, '\x1a');

INSTANTIATE_TEST_SUITE_P(
    Elements, Match,
    testing::Values(
        // Whole-text matching, letters regardless of case.
        MatchCase{"*.AVI", "/x/clip.avi", true}, MatchCase{"clip.avi", "/x/clip.avi", false},
        MatchCase{"*/clip.avi", "/x/clip.avi", true}, MatchCase{"a*.avi", "/x/a.avi", false},
        MatchCase{"", "", true}, MatchCase{"", "a", false}, MatchCase{"*", "", true},
        MatchCase{"\xC3\xA4*", "\xC3\xA4.mp3", true}, MatchCase{"\xC3\x84*", "\xC3\xA4.mp3", false},
        // "?" takes exactly one character, never the end.
        MatchCase{"a?c", "abc", true}, MatchCase{"ab?", "ab", false},
        // Sets, ranges (case-insensitive for letters), negation, quoted members.
        MatchCase{"*.[am]p3", "/m/x.mp3", true}, MatchCase{"*.[am]p3", "/m/x.ap3", true},
        MatchCase{"*.[am]p3", "/m/x.bp3", false}, MatchCase{"*.[!m]p3", "/m/x.ap3", true},
        MatchCase{"*.[!m]p3", "/m/x.mp3", false}, MatchCase{"[a-c]", "B", true},
        MatchCase{"[A-C]", "b", true}, MatchCase{"[a-c]", "d", false},
        MatchCase{"[0-9][0-9]", "42", true}, MatchCase{"[`]]", "]", true},
        MatchCase{"[X-`]]", "]", true}, MatchCase{"[X-`]]", "^", false},
        MatchCase{"[-a]", "-", true}, MatchCase{"[abc", "a", false}, MatchCase{"[a]", "", false},
        MatchCase{"[]", "a", false},
        // The backquote takes the next character literally.
        MatchCase{"`*", "*", true}, MatchCase{"`*", "a", false}, MatchCase{"`?x", "?X", true},
        MatchCase{"a`", "a", false},
        // "!" negates the rest of the pattern.
        MatchCase{"!*.tmp", "/t/a.tmp", false}, MatchCase{"!*.tmp", "/t/a.avi", true},
        MatchCase{"/t/!*.tmp", "/t/a.avi", true}, MatchCase{"/t/!*.tmp", "/u/a.avi", false},
        MatchCase{"!", "", false}, MatchCase{"a!", "a", false},
        // Character 26: a run before the first "." of the rest of the text.
        MatchCase{kDosStar + ".txt", "name.txt", true},
        MatchCase{kDosStar + ".txt", "na.me.txt", false}, MatchCase{kDosStar, "noext", true},
        MatchCase{kDosStar + "e", "noext", false},
        MatchCase{"a" + kDosStar + "b.c", "axxb.c", true}));

// Many stars over a long text that cannot match: answered at once, not by exhaustive search.
TEST(MatchPattern, ManyStarsStayFast)
{
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "*b";
    EXPECT_FALSE(MatchPattern(pattern, std::string(3000, 'a')));
    EXPECT_TRUE(MatchPattern(pattern, std::string(3000, 'a') + "b"));
}

TEST(MatchPattern, OverlongPatternIsRefused)
{
    EXPECT_FALSE(MatchPattern(std::string(kMaxPatternLength + 1, '*'), "anything"));
    EXPECT_TRUE(MatchPattern(std::string(kMaxPatternLength, '*'), "anything"));
}

}  // namespace
}  // namespace pellumar
