#include "core/input/NaturalOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace pellumar {
namespace {

struct Pair {
    const char* first;  // comes before `second`
    const char* second;
};

// Each row: `first` sorts strictly before `second`, and the comparison is antisymmetric.
const Pair kPairs[] = {
    // Digit runs by value.
    {"clip 2", "clip 10"},
    {"w3", "w38"},
    {"w9", "w10"},
    {"v1.9", "v1.10"},
    {"2", "10"},
    {"track 99999999999999999999", "track 100000000000000000000"},  // past 64 bits
    // Leading zeros: equal values, then the bytes decide.
    {"a007", "a7"},
    {"a07b", "a7c"},
    {"a0", "a00x"},
    {"x01", "x2"},
    // Letters without regard to case; the bytes break ties (capitals first).
    {"apple", "Banana"},
    {"Apple", "apple"},
    {"a", "B"},
    {"ABC", "abc"},
    {"Clip 2", "clip 10"},
    // A shorter name that the longer one continues comes first.
    {"clip", "clip 2"},
    {"clip", "clip.avi"},
    {"", "a"},
    // Digits against other bytes: by the digit's byte.
    {"a 1", "a1"},
    {"a1", "a_"},
    {"a1", "aa"},
    {"a9z", "a_"},
    // Bytes from 0x80 on compare as unsigned bytes, after ASCII.
    {"z", "\xC3\xA4"},
    {"\xC3\xA4", "\xC3\xB6"},
    {"\xC3\x84", "\xC3\xA4"},  // not folded: Ä and ä are different bytes
};

TEST(NaturalOrder, PairsInOrder)
{
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(std::string(pair.first) + " < " + pair.second);
        EXPECT_LT(CompareNatural(pair.first, pair.second), 0);
        EXPECT_GT(CompareNatural(pair.second, pair.first), 0);
    }
}

TEST(NaturalOrder, OnlyIdenticalNamesAreEqual)
{
    for (const char* name : {"", "a", "clip 10", "007", "\xC3\xA4"})
        EXPECT_EQ(CompareNatural(name, name), 0) << name;
    EXPECT_NE(CompareNatural("a1", "a01"), 0);
    EXPECT_NE(CompareNatural("A", "a"), 0);
}

// Sorting a folder's worth of names gives the file manager's order, in any locale.
TEST(NaturalOrder, SortsAFolderTheSameInEveryLocale)
{
    const std::vector<std::string> expected = {
        "_intro", "clip 1", "Clip 2", "clip 2", "clip 10", "W1",       "w2",
        "w3",     "w10",    "w38",    "w40",    "x",       "\xC3\xA4",
    };
    for (const char* locale : {"C", "C.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue;  // not installed here
        SCOPED_TRACE(locale);
        std::vector<std::string> names = expected;
        std::reverse(names.begin(), names.end());
        std::rotate(names.begin(), names.begin() + 5, names.end());
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return CompareNatural(a, b) < 0;
        });
        EXPECT_EQ(names, expected);
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace pellumar
