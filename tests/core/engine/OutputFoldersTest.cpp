#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "core/engine/OutputFolders.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(OutputFolders, SubfolderBelowTheScanRoot)
{
    struct Case {
        const char* root;
        const char* input;
        const char* below;
    };
    const Case cases[] = {
        {"/m/Music", "/m/Music/Artist/Album/01.flac", "Artist/Album"},
        {"/m/Music/", "/m/Music/Artist/01.flac", "Artist"},
        {"/m/Music", "/m/Music/01.flac", ""},
        {"", "/m/Music/Artist/01.flac", ""},
        {"/m/Music", "/m/Musical/Artist/01.flac", ""},  // not below the root
        {"/", "/Artist/01.flac", "Artist"},
        {"in", "in/Ä 'x' \"y\"/01.flac", "Ä 'x' \"y\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubfolderBelow(c.root, c.input), c.below) << c.root << " " << c.input;
}

TEST(OutputFolders, MadeFoldersGoAgainOnlyWhenAFailedItemLeftThemEmptyAndUnused)
{
    const test::TempDir dir;
    const std::string out = dir.File("out");
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    OutputFolders folders;
    std::string why;

    // Two items in one new folder; the first fails while the second still converts into it.
    const std::string a = out + "/Artist/Album/01.mp3";
    const std::string b = out + "/Artist/Other/02.mp3";
    ASSERT_TRUE(folders.Make(out, a, why)) << why;
    ASSERT_TRUE(folders.Make(out, b, why)) << why;
    EXPECT_TRUE(IsFolder(out + "/Artist/Album"));
    folders.Release(out, a, true);
    EXPECT_FALSE(Exists(out + "/Artist/Album"));
    EXPECT_TRUE(IsFolder(out + "/Artist/Other"));
    // The second succeeds: its folders stay.
    dir.Write("out/Artist/Other/02.mp3", "x");
    folders.Release(out, b, false);
    EXPECT_TRUE(IsFolder(out + "/Artist/Other"));

    // A failed item's folder that holds a file stays, and so do the folders above.
    const std::string c = out + "/Full/Deep/03.mp3";
    ASSERT_TRUE(folders.Make(out, c, why)) << why;
    dir.Write("out/Full/Deep/left.txt", "the user's");
    folders.Release(out, c, true);
    EXPECT_TRUE(Exists(out + "/Full/Deep/left.txt"));

    // Folders that were there before are never removed.
    ASSERT_EQ(mkdir((out + "/Before").c_str(), 0777), 0);
    ASSERT_TRUE(folders.Make(out, out + "/Before/New/04.mp3", why)) << why;
    folders.Release(out, out + "/Before/New/04.mp3", true);
    EXPECT_FALSE(Exists(out + "/Before/New"));
    EXPECT_TRUE(IsFolder(out + "/Before"));
}

TEST(OutputFolders, AFileInTheWayFailsWithItsNameAndLeavesNothingMade)
{
    const test::TempDir dir;
    const std::string out = dir.File("out");
    const std::string file = dir.Write("out/New/Artist", "the user's own file");
    OutputFolders folders;
    std::string why;
    // "New" exists as a folder of the user's; "Artist" is the file.
    EXPECT_FALSE(folders.Make(out, out + "/New/Artist/Album/01.mp3", why));
    EXPECT_NE(why.find("'" + file + "': a file of that name is there"), std::string::npos) << why;
    EXPECT_TRUE(IsFolder(out + "/New"));

    // The base for a plan's output: the nearest folder, not the file in the way.
    EXPECT_EQ(OutputFolders::NearestExistingFolder(out + "/New/Artist/Album/01.mp3"), out + "/New");
}

}  // namespace
}  // namespace pellumar
