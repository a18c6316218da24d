#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/input/ScanFolder.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

// A tree: a.avi, b.txt, sub/c.avi, sub/deeper/d.AVI, "odd name's \"dir\"/e.avi".
class Scan : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file :
             {"a.avi", "b.txt", "sub/c.avi", "sub/deeper/d.AVI", "odd name's \"dir\"/e.avi"})
            dir.Write(file, "x");
    }

    Strings Run(std::string_view folder, std::string_view filter, bool subfolders,
                int* count = nullptr)
    {
        Strings added;
        const int n = ScanFolder(folder, filter, subfolders, [&](const std::string& path) {
            added.push_back(path);
            return 1;
        });
        if (count != nullptr)
            *count = n;
        std::sort(added.begin(), added.end());
        return added;
    }

    std::string F(std::string_view relative) const { return dir.File(relative); }

    test::TempDir dir;
};

TEST_F(Scan, WithoutSubfoldersOnlyTheFolderItself)
{
    int count = 0;
    EXPECT_EQ(Run(dir.Path(), "*.avi", false, &count), Strings{F("a.avi")});
    EXPECT_EQ(count, 1);
}

TEST_F(Scan, WithSubfoldersEveryLevel)
{
    int count = 0;
    const Strings expected = {F("a.avi"), F("odd name's \"dir\"/e.avi"), F("sub/c.avi"),
                              F("sub/deeper/d.AVI")};
    EXPECT_EQ(Run(dir.Path(), "*.avi", true, &count), expected);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Run(dir.Path() + "/", "*.avi", true), expected);  // no doubled slash
}

TEST_F(Scan, FilterSeesFullPathsNotFolderNames)
{
    EXPECT_EQ(Run(dir.Path(), "*/sub/*", true), (Strings{F("sub/c.avi"), F("sub/deeper/d.AVI")}));
    EXPECT_EQ(Run(dir.Path(), "sub", true), Strings{});
    EXPECT_EQ(Run(dir.Path(), "", false).size(), 2u);
}

// Each subfolder is scanned completely where it is met, and every folder's entries come in
// natural name order, whatever order the file system keeps them in.
TEST_F(Scan, DepthFirstInNameOrder)
{
    for (const char* file : {"t/w10", "t/w2", "t/W3", "t/w1", "t/d10/g2", "t/d10/g1", "t/d9/h",
                             "t/d9/e/i1", "t/D9a/j", "t/f 2", "t/f 10", "t/f 1"})
        dir.Write(file, "x");

    Strings order;
    ScanFolder(F("t"), "*", true, [&](const std::string& path) {
        order.push_back(path.substr(F("t").size() + 1));
        return 1;
    });
    EXPECT_EQ(order, (Strings{"d9/e/i1", "d9/h", "D9a/j", "d10/g1", "d10/g2", "f 1", "f 2", "f 10",
                              "w1", "w2", "W3", "w10"}));
}

// Forty names created in an order of their own convert as w1, w2, ..., w40.
TEST_F(Scan, ManyNumberedFilesInNumberOrder)
{
    Strings expected;
    for (int i = 40; i >= 1; --i)
        dir.Write("many/w" + std::to_string((i * 17) % 40 + 1), "x");
    for (int i = 1; i <= 40; ++i)
        expected.push_back(F("many/w" + std::to_string(i)));
    Strings order;
    ScanFolder(F("many"), "*", false, [&](const std::string& path) {
        order.push_back(path);
        return 1;
    });
    EXPECT_EQ(order, expected);
}

TEST_F(Scan, NothingForEmptyMissingOrUnlistableFolders)
{
    EXPECT_EQ(Run("", "*", true), Strings{});
    EXPECT_EQ(Run(F("missing"), "*", true), Strings{});
    EXPECT_EQ(Run(F("a.avi"), "*", true), Strings{});
    if (geteuid() != 0) {
        chmod(F("sub").c_str(), 0);
        EXPECT_EQ(Run(F("sub"), "*", true), Strings{});
        chmod(F("sub").c_str(), 0700);
    }
}

TEST_F(Scan, LinksBackIntoTheScanEnd)
{
    ASSERT_EQ(symlink(dir.Path().c_str(), F("sub/deeper/loop").c_str()), 0);
    ASSERT_EQ(symlink("..", F("sub/up").c_str()), 0);
    ASSERT_EQ(symlink(F("sub/c.avi").c_str(), F("link.avi").c_str()), 0);
    ASSERT_EQ(symlink(F("nowhere").c_str(), F("dangling.avi").c_str()), 0);
    ASSERT_EQ(link(F("a.avi").c_str(), F("hard.avi").c_str()), 0);
    const Strings found = Run(dir.Path(), "*.avi", true);
    // sub/c.avi is met first as link.avi and handed over once, under that name; a hard link is
    // a file of its own.
    EXPECT_EQ(found, (Strings{F("a.avi"), F("hard.avi"), F("link.avi"),
                              F("odd name's \"dir\"/e.avi"), F("sub/deeper/d.AVI")}));
}

// Two links per level to the next level's folder: every real folder is entered once, so the
// one file at the bottom comes once, through the first links in name order, and not 2^10 times.
TEST_F(Scan, LinksThatMultiplyTheWalkVisitEachFolderOnce)
{
    constexpr int kLevels = 10;
    for (int level = 0; level < kLevels; ++level) {
        const std::string folder = F("levels/" + std::to_string(level));
        std::filesystem::create_directories(folder);
        const std::string next = "../" + std::to_string(level + 1);
        ASSERT_EQ(symlink(next.c_str(), (folder + "/a").c_str()), 0);
        ASSERT_EQ(symlink(next.c_str(), (folder + "/b").c_str()), 0);
    }
    dir.Write("levels/" + std::to_string(kLevels) + "/clip.avi", "x");

    std::string path = F("levels/0");
    for (int level = 0; level < kLevels; ++level)
        path += "/a";
    EXPECT_EQ(Run(F("levels/0"), "*", true), Strings{path + "/clip.avi"});
}

// Links up to a folder above the scanned one: that folder is scanned once, its files come
// once, and the scanned folder is not entered again from it.
TEST_F(Scan, LinksToAnAncestorScanItOnce)
{
    dir.Write("top/x/own.avi", "x");
    dir.Write("top/y/song.avi", "x");
    ASSERT_EQ(symlink("..", F("top/x/again").c_str()), 0);
    ASSERT_EQ(symlink(F("top").c_str(), F("top/x/back").c_str()), 0);

    EXPECT_EQ(Run(F("top/x"), "*.avi", true),
              (Strings{F("top/x/again/y/song.avi"), F("top/x/own.avi")}));
}

TEST_F(Scan, OnlyRegularFilesAreHandedOver)
{
    ASSERT_EQ(mkfifo(F("pipe.avi").c_str(), 0600), 0);
    EXPECT_EQ(Run(dir.Path(), "*.avi", false), Strings{F("a.avi")});
}

TEST_F(Scan, CountIsWhatTheAddOperationReports)
{
    const int count = ScanFolder(dir.Path(), "*", true, [](const std::string& path) {
        return path.find(".avi") != std::string::npos ? 1 : 0;
    });
    EXPECT_EQ(count, 3);  // d.AVI is not ".avi" to this add operation
}

TEST_F(Scan, StopEndsTheScanAtTheNextEntry)
{
    std::atomic<bool> stop{false};
    int seen = 0;
    const int count = ScanFolder(
        dir.Path(), "*", true,
        [&](const std::string&) {
            if (++seen == 2)
                stop = true;
            return 1;
        },
        &stop);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace pellumar
