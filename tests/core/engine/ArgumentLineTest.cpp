#include <gtest/gtest.h>

#include <random>

#include "core/engine/ArgumentLine.h"

namespace pellumar {
namespace {

using Tokens = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Tokens tokens;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, Tokens)
{
    EXPECT_EQ(SplitArgumentLine(GetParam().line), GetParam().tokens) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}},
                    SplitCase{" encoder -i \"a b\" -y", {"encoder", "-i", "a b", "-y"}},
                    SplitCase{"\"\"", {""}}, SplitCase{"a\"b c\"d e", {"ab cd", "e"}},
                    SplitCase{"\"a\\\"b\\\\c\\d\"", {"a\"b\\c\\d"}},
                    SplitCase{"back\\slash", {"back\\slash"}},
                    SplitCase{"\"open ended", {"open ended"}}, SplitCase{"x\n\ty", {"x", "y"}}));

TEST(ArgumentLine, Quoting)
{
    EXPECT_EQ(QuoteArgument("mpeg4"), "mpeg4");
    EXPECT_EQ(QuoteArgument(""), "\"\"");
    EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
    EXPECT_EQ(QuotePath("/x/y.avi"), "\"/x/y.avi\"");
    EXPECT_EQ(QuotePath("/x/\"q\"\\.avi"), "\"/x/\\\"q\\\"\\\\.avi\"");
}

// Any list of tokens, joined and split, comes back unchanged.
TEST(ArgumentLine, RoundTripOfRandomTokens)
{
    const std::string alphabet = std::string("ab -/.:=\"\\\t\n'`$;", 17) + "\xC3\xA4\xE2\x82\xAC";
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        Tokens tokens(random() % 6);
        for (std::string& token : tokens) {
            const std::size_t length = random() % 8;
            for (std::size_t i = 0; i < length; ++i)
                token += alphabet[random() % alphabet.size()];
        }
        const std::string line = JoinArguments(tokens);
        ASSERT_EQ(SplitArgumentLine(line), tokens) << line;
    }
}

// A time of the line in plain seconds reads as the milliseconds its decimals say.
TEST(ArgumentLine, TimesInSecondsKeepTheirMilliseconds)
{
    const std::pair<const char*, std::int64_t> cases[] = {
        {"1.001", 1001}, {"2.046", 2046}, {"1.0019", 1001}, {"00:00:01.001", 1001}, {"90", 90000}};
    for (const auto& [text, ms] : cases) {
        std::int64_t read = -1;
        EXPECT_TRUE(kestrum::ParseLineTime(text, read)) << text;
        EXPECT_EQ(read, ms) << text;
    }
}

}  // namespace
}  // namespace pellumar
