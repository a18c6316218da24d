#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "shell/ScanFolder.h"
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

// Each subfolder is scanned completely where the listing meets it: the order is that of a
// depth-first walk over the file system's own listing order.
TEST_F(Scan, DepthFirstInListingOrder)
{
    for (const char* file : {"t/f1", "t/f2", "t/d1/g1", "t/d1/g2", "t/f3", "t/d2/h1", "t/d2/e/i1"})
        dir.Write(file, "x");
    Strings expected;
    const std::function<void(const std::filesystem::path&)> walk =
        [&](const std::filesystem::path& folder) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.is_directory())
                    walk(entry.path());
                else
                    expected.push_back(entry.path().string());
            }
        };
    walk(F("t"));

    Strings order;
    ScanFolder(F("t"), "*", true, [&](const std::string& path) {
        order.push_back(path);
        return 1;
    });
    EXPECT_EQ(order, expected);
    EXPECT_EQ(order.size(), 7u);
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
    const Strings found = Run(dir.Path(), "*.avi", true);
    EXPECT_EQ(found, (Strings{F("a.avi"), F("link.avi"), F("odd name's \"dir\"/e.avi"),
                              F("sub/c.avi"), F("sub/deeper/d.AVI")}));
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
