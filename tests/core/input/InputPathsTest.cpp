#include <gtest/gtest.h>

#include <algorithm>

#include "core/input/InputPaths.h"
#include "core/shell/TempName.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

Strings Sorted(Strings list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class Paths : public testing::Test {
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(ExpandInputPaths({dir.Path()}, "", false).size(), 3u);  // empty filter: all
}

// Each file found knows the folder path given whose scan found it; files given themselves and
// a playlist's entries (even one a scan met) have none.
TEST_F(Paths, ScannedFilesKnowTheFolderTheyWereFoundUnder)
{
    dir.Write("scan/list.m3u", "../top.avi\n");
    Strings roots;
    const Strings files = ExpandInputPaths({F("scan"), dir.Path(), F("top.avi")}, "*.avi;*.m3u",
                                           true, nullptr, &roots);
    ASSERT_EQ(roots.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        if (i == 0 || i + 1 == files.size())
            EXPECT_EQ(roots[i], "");  // the playlist's entry, and the file given
        else
            EXPECT_EQ(roots[i], dir.Path());
    }
    EXPECT_EQ(files.front(), dir.Path() + "/scan/../top.avi");
    EXPECT_EQ(files.back(), F("top.avi"));
    EXPECT_NE(std::find(files.begin(), files.end(), F("sub/deep.avi")), files.end());
}

// A playlist's entries are plain files: a playlist among them is handed on as a file, not
// opened, and a folder among them is not scanned.
TEST_F(Paths, PlaylistEntriesAreTakenAsPlainFiles)
{
    dir.Write("lists/a.m3u",
              "#EXTM3U\n../top.avi\n" + F("notes.txt") + "\nb.PLS\nmissing.avi\n../sub\n");
    dir.Write("lists/b.PLS", "[playlist]\nNumberOfEntries=2\nFile1=a.m3u\nFile2=../sub\n");
    EXPECT_EQ(ExpandInputPaths({F("lists/a.m3u")}, "*", false),
              (Strings{dir.Path() + "/lists/../top.avi", F("notes.txt"), F("lists/b.PLS")}));
    EXPECT_EQ(ExpandInputPaths({F("lists/b.PLS")}, "*", true), (Strings{F("lists/a.m3u")}));
}

// Playlists that a folder scan meets add their entries where the scan meets them; the scan's
// own files keep the scan's order, the entries the playlist's order.
TEST_F(Paths, PlaylistsInAScannedFolderAreOpened)
{
    dir.Write("scan/1 first.avi", "x");
    dir.Write("scan/2 list.m3u", "../top.avi\n../sub/deep.avi\ninner.m3u\n");
    dir.Write("scan/inner.m3u", "../notes.txt\n");
    dir.Write("scan/3 last.avi", "x");
    EXPECT_EQ(ExpandInputPaths({F("scan")}, "*", false),
              (Strings{F("scan/1 first.avi"), F("scan/../top.avi"), F("scan/../sub/deep.avi"),
                       F("scan/inner.m3u"), F("scan/3 last.avi"), F("scan/../notes.txt")}));
}

TEST_F(Paths, FilesAsGivenAndNothingForWhatNamesNothing)
{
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
    EXPECT_EQ(name.rfind("~VX", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(name.size(), 3u + 6u + 4u);
    EXPECT_EQ(test::ReadAll(a), "");  // exists, empty, ours
    EXPECT_TRUE(MakeTempFileName("/../x").empty());
    std::remove(a.c_str());
    std::remove(b.c_str());
}

}  // namespace
}  // namespace pellumar
