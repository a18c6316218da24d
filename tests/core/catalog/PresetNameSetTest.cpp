#include <gtest/gtest.h>

#include <set>

#include "core/catalog/PresetNameSet.h"

namespace pellumar {
namespace {

struct NameCase {
    const char* what;
    std::vector<std::string> existing;
    std::vector<std::string> wanted;    // claimed in this order
    std::vector<std::string> expected;  // what each claim gives
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.what;
}

class NameClaims : public testing::TestWithParam<NameCase> {};

TEST_P(NameClaims, GiveTheFirstFreeNumberWithinSixtyThreeBytes)
{
    PresetNameSet names(GetParam().existing);
    std::vector<std::string> given;
    for (const std::string& wanted : GetParam().wanted)
        given.push_back(names.Claim(wanted));
    EXPECT_EQ(given, GetParam().expected);
    for (const std::string& name : given) {
        EXPECT_LE(name.size(), 63u) << name;
        EXPECT_TRUE(names.Contains(name)) << name;
    }
}

const std::string k63(63, 'x');
const std::string k59(59, 'x');
const std::string k58(58, 'x');
// 40 two-byte characters: 80 bytes, cut to 31 characters (62 bytes) since 63 would split one.
const std::string kAccents = [] {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xC3\xA9";
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, NameClaims,
    testing::Values(
        NameCase{"free", {"A"}, {"B", ""}, {"B", ""}},
        NameCase{"clash", {"A"}, {"A", "A"}, {"A (2)", "A (3)"}},
        NameCase{"numbers taken", {"A", "A (2)", "A (3)"}, {"A"}, {"A (4)"}},
        NameCase{"gap kept", {"A (3)"}, {"A", "A", "A"}, {"A", "A (2)", "A (4)"}},
        NameCase{"within the batch", {}, {"A", "A", "A (2)"}, {"A", "A (2)", "A (2) (2)"}},
        NameCase{"bytes compared", {"a"}, {"A", "a"}, {"A", "a (2)"}},
        NameCase{"long name cut", {}, {std::string(10000, 'x'), k63}, {k63, k59 + " (2)"}},
        NameCase{"utf-8 boundary",
                 {},
                 {kAccents, kAccents},
                 {kAccents.substr(0, 62), kAccents.substr(0, 58) + " (2)"}},
        // Ten clashes of a 63-byte name: the tenth number is longer and cuts one byte more,
        // which leaves the whole of a shorter name; that one still starts at " (2)".
        NameCase{"longer number",
                 {k63, k59 + " (2)", k59 + " (3)", k59 + " (4)", k59 + " (5)", k59 + " (6)",
                  k59 + " (7)", k59 + " (8)", k59 + " (9)"},
                 {k63, k58, k58},
                 {k58 + " (10)", k58, k58 + " (2)"}}),
    [](const testing::TestParamInfo<NameCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// A hundred thousand clashes must not cost a hundred thousand tries each.
TEST(PresetNameSet, ManyClashesGiveDistinctNames)
{
    PresetNameSet same;
    std::string last;
    for (int i = 0; i < 100000; ++i)
        last = same.Claim("Balanced Quality");
    EXPECT_EQ(last, "Balanced Quality (100000)");
    EXPECT_EQ(same.Size(), 100000u);

    // Long names that differ only past the cut share one stem.
    std::vector<std::string> wanted;
    for (int i = 0; i < 100000; ++i)
        wanted.push_back(k58 + std::to_string(100000 + i));  // 64 bytes, cut to 63
    PresetNameSet cut;
    std::set<std::string> given;
    for (const std::string& name : wanted)
        given.insert(cut.Claim(name));
    EXPECT_EQ(given.size(), 100000u);
    EXPECT_TRUE(given.count(k58 + "10000"));  // the first, cut to 63 bytes
    EXPECT_TRUE(given.count(k58 + " (10)"));
    for (const std::string& name : given)
        ASSERT_LE(name.size(), 63u) << name;
}

}  // namespace
}  // namespace pellumar
