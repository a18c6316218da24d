#include <gtest/gtest.h>

#include "core/input/FileFilter.h"

namespace pellumar {
namespace {

struct FilterCase {
    std::string include;
    std::string path;
    bool passes;
};

class Filter : public testing::TestWithParam<FilterCase> {};

TEST_P(Filter, Passes)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(!CFileFilter(c.include, "").Rejects(c.path), c.passes)
        << "[" << c.include << "] " << c.path;
}

INSTANTIATE_TEST_SUITE_P(Lists, Filter,
                         testing::Values(FilterCase{"", "/a/b.xyz", true},
                                         FilterCase{"*", "/a/b.xyz", true},
                                         FilterCase{"*.avi;*.mpg", "/a/b.avi", true},
                                         FilterCase{"*.avi;*.mpg", "/a/b.MPG", true},
                                         FilterCase{"*.avi;*.mpg", "/a/b.mp4", false},
                                         // A blank after the separator belongs to the next pattern.
                                         FilterCase{"*.avi; *.mpg", "/a/b.avi", true},
                                         FilterCase{"*.avi; *.mpg", "/a/b.mpg", false},
                                         FilterCase{";;*.avi;", "/a/b.avi", true},
                                         FilterCase{";", "/a/b.avi", false},
                                         FilterCase{";;;", "/a/b.avi", false}));

TEST(FileFilter, ExcludeListRejectsIncludedFiles)
{
    const CFileFilter filter("*.avi;*.mpg", "*/tmp/*");
    EXPECT_FALSE(filter.Rejects("/v/a.avi"));
    EXPECT_TRUE(filter.Rejects("/v/tmp/a.avi"));
}

TEST(FileFilter, OverlongListKeepsWholePatternsOnly)
{
    std::string list;
    while (list.size() < 1010)
        list += "*.x" + std::to_string(list.size()) + ";";
    const std::size_t whole = list.size();
    list += "*.mp4";  // straddles the 1023-byte limit
    list += std::string(5000, 'z');
    const std::vector<std::string> patterns = SplitPatternList(list);
    ASSERT_FALSE(patterns.empty());
    EXPECT_EQ(patterns.back().rfind("*.x", 0), 0u);
    EXPECT_LT(whole, 1023u);
    const CFileFilter filter(list, "");
    EXPECT_TRUE(filter.Rejects("/v/a.mp4"));  // the cut pattern is not used
    EXPECT_FALSE(filter.Rejects("/v/a.x0"));

    // A single pattern longer than the limit leaves nothing: every file is rejected.
    EXPECT_TRUE(SplitPatternList(std::string(2000, '*')).empty());
    EXPECT_TRUE(CFileFilter(std::string(2000, '*'), "").Rejects("/v/a.avi"));
}

}  // namespace
}  // namespace pellumar
