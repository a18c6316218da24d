/*
 * Checks how input arguments expand into a file list and how temporary files are named. The
 * fixture writes a small tree, and the tests pass folders, playlists and single files through
 * ExpandInputPaths. Folder results are sorted before comparing, while playlist and file results
 * must keep their order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/InputPaths.h"
#include "app/TempName.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

Strings Sorted(Strings list)
{
    // The list is a copy, so the caller's stays as it was. Sorting is needed because directory
    // order is not fixed.
    std::sort(list.begin(), list.end());
    return list;
}

class Paths : public testing::Test {
protected:
    void SetUp() override
    {
        // Three .avi files and one text file; one name has spaces, quotes and a non-ASCII letter
        // to show that such names survive.
        for (const char* file : {"top.avi", "notes.txt", "sub/deep.avi", "odd 'name' \xC3\xA4.avi"})
            dir.Write(file, "x");
    }
    std::string F(const char* name) const { return dir.File(name); }
    test::TempDir dir;
};

TEST_F(Paths, FoldersWithAndWithoutSubfolders)
{
    EXPECT_EQ(Sorted(ExpandInputPaths({dir.Path()}, "*.avi", false)),
              Sorted({F("top.avi"), F("odd 'name' \xC3\xA4.avi")}));
    EXPECT_EQ(Sorted(ExpandInputPaths({dir.Path()}, "*.avi", true)),
              Sorted({F("top.avi"), F("odd 'name' \xC3\xA4.avi"), F("sub/deep.avi")}));
    // The three top-level files count; sub/deep.avi does not, as subfolders are off.
    EXPECT_EQ(ExpandInputPaths({dir.Path()}, "", false).size(), 3u);  // empty filter: all
}

TEST_F(Paths, PlaylistsResolveAgainstTheirFolderAndEnd)
{
    // The entries cover a relative path, an absolute one, a nested playlist with an upper-case
    // extension and a file that does not exist, which is dropped.
    dir.Write("lists/a.m3u", "#EXTM3U\n../top.avi\n" + F("notes.txt") + "\nb.PLS\nmissing.avi\n");
    dir.Write("lists/b.PLS", "[playlist]\nNumberOfEntries=2\nFile1=a.m3u\nFile2=../sub\n");
    const Strings files = ExpandInputPaths({F("lists/a.m3u")}, "*", false);
    // b.PLS names a.m3u again: followed once only. Its folder entry is scanned.
    EXPECT_EQ(files, (Strings{dir.Path() + "/lists/../top.avi", F("notes.txt"),
                              dir.Path() + "/lists/../sub/deep.avi"}));
}

TEST_F(Paths, FilesAsGivenAndNothingForWhatNamesNothing)
{
    // The missing file and the empty string vanish without disturbing the order of the others.
    EXPECT_EQ(ExpandInputPaths({F("notes.txt"), F("gone.avi"), "", F("top.avi")}, "*", false),
              (Strings{F("notes.txt"), F("top.avi")}));
}

TEST(TempName, ExclusiveFilesWithThePrefix)
{
    const std::string a = MakeTempFileName(".tmp");
    const std::string b = MakeTempFileName(".tmp");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    const std::string name = a.substr(a.rfind('/') + 1);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(name.rfind("~VX", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // Prefix, six varying characters and suffix: 3 + 6 + 4 = 13.
    EXPECT_EQ(name.size(), 3u + 6u + 4u);
    EXPECT_EQ(test::ReadAll(a), "");  // exists, empty, ours
    // A suffix that would lead into another folder gives an empty name.
    EXPECT_TRUE(MakeTempFileName("/../x").empty());
    // The call creates the files outside the fixture's folder, so the test deletes them itself.
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
}  // namespace pellumar
