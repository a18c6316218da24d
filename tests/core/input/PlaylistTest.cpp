/*
 * Checks the M3U and PLS readers and writers byte for byte. The reading tests write exact bytes
 * into a temporary folder and pass the path to LoadEntries, which has the format chosen from the
 * file name, loads and returns the entries in order. The writing tests fill a playlist object,
 * save it, compare the raw bytes and mostly read the file back through LoadEntries as well. The
 * rest covers the choice of format by extension, named pipes and the resolving of relative
 * entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/input/M3uPlaylist.h"
#include "core/input/PlsPlaylist.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

// The entries come back even when Load fails, so a caller can check that a failed load leaves
// none. A path without a playlist format gives one marker entry, which no expected list holds, and
// leaves `ok` as it was.
Strings LoadEntries(const std::string& path, bool* ok = nullptr)
{
    auto playlist = CreatePlaylistForPath(path);
    if (!playlist)
        return {"<no playlist>"};
    const bool loaded = playlist->Load(path);
    if (ok != nullptr)
        *ok = loaded;
    return playlist->Entries();
}

TEST(Playlist, FormatFollowsTheExtensionInAnyCase)
{
    for (const char* path : {"/a/b.m3u", "/a/b.M3U", "/a/b.Pls", "x.pLs"})
        EXPECT_TRUE(IsPlaylist(path)) << path;
    // Near misses: a longer extension, none at all, a dot in the folder only, a name without a
    // dot, and ".m3u" that is not the last extension.
    for (const char* path : {"/a/b.m3u8", "/a/b", "/a.m3u/b", "/a/m3u", "/a/b.m3u.txt"})
        EXPECT_FALSE(IsPlaylist(path)) << path;
    // The owning temporary lives until the end of the full expression, so the raw pointer is still
    // valid when it is compared.
    EXPECT_NE(dynamic_cast<CM3uPlaylist*>(CreatePlaylistForPath("/a/b.M3u").get()), nullptr);
    EXPECT_NE(dynamic_cast<CPlsPlaylist*>(CreatePlaylistForPath("/a/b.PLS").get()), nullptr);
    EXPECT_EQ(CreatePlaylistForPath("/a/b.txt"), nullptr);
}

TEST(M3u, LineEndingsAndBlanksGiveTheSameEntries)
{
    test::TempDir dir;
    const Strings expected = {"/m/a.mp3", "rel/b c.mp3", "/m/\xC3\xA4.mp3"};
    // In order: CR LF throughout; LF with no line end after the last entry; blanks, a tab and
    // empty lines around the entries; a byte-order mark with comment lines, one of them indented.
    const std::string variants[] = {
        "/m/a.mp3\r\nrel/b c.mp3\r\n/m/\xC3\xA4.mp3\r\n",
        "/m/a.mp3\nrel/b c.mp3\n/m/\xC3\xA4.mp3",
        "  /m/a.mp3  \n\n\t rel/b c.mp3\n/m/\xC3\xA4.mp3 \r\n",
        "\xEF\xBB\xBF#EXTM3U\n#EXTINF:123,Title\n/m/a.mp3\n  # comment\nrel/b c.mp3\n"
        "#EXTINF:5,x\n/m/\xC3\xA4.mp3\n",
    };
    for (const std::string& bytes : variants)
        EXPECT_EQ(LoadEntries(dir.Write("list.m3u", bytes)), expected) << bytes;
    // A line of blanks only gives an empty entry, which the input list rejects.
    EXPECT_EQ(LoadEntries(dir.Write("list.m3u", "/a\n   \n/b\n")), (Strings{"/a", "", "/b"}));
}

TEST(M3u, WritesEntriesWithCrLfOnly)
{
    test::TempDir dir;
    CM3uPlaylist playlist;
    playlist.Add("/Out/a.mp4");
    EXPECT_EQ(playlist.Add("/Out/b.mp4"), 1);
    ASSERT_TRUE(playlist.Save(dir.File("out.m3u")));
    EXPECT_EQ(test::ReadAll(dir.File("out.m3u")), "/Out/a.mp4\r\n/Out/b.mp4\r\n");
    EXPECT_EQ(LoadEntries(dir.File("out.m3u")), (Strings{"/Out/a.mp4", "/Out/b.mp4"}));

    // Saving an empty list over the earlier file must cut it to no bytes, not leave the two old
    // lines behind.
    playlist.Clear();
    ASSERT_TRUE(playlist.Save(dir.File("out.m3u")));
    EXPECT_EQ(test::ReadAll(dir.File("out.m3u")), "");
}

// A name may begin with the byte-order mark; as the first entry it must not be taken for the
// file's own mark when the list is read back.
TEST(M3u, FirstEntryKeepsALeadingByteOrderMark)
{
    test::TempDir dir;
    CM3uPlaylist playlist;
    // The literal is split because a hex escape takes in every hex digit that follows: the "c" of
    // "clip" would become part of \xBF.
    playlist.Add(
        "\xEF\xBB\xBF"
        "clip.mp4");
    playlist.Add(
        "\xEF\xBB\xBF"
        "other.mp4");
    ASSERT_TRUE(playlist.Save(dir.File("out.m3u")));
    EXPECT_EQ(LoadEntries(dir.File("out.m3u")), playlist.Entries());
}

TEST(Pls, ReadsExistingKeysUpToTheCount)
{
    test::TempDir dir;
    // With a count of 3, File1 and file3 are taken, the missing File2 leaves no gap, and File4
    // lies past the count. File02 is not the key for entry 2, and File1 under [other] does not
    // count. Section and keys match in any case, and blanks around a value go.
    const std::string path =
        dir.Write("list.pls",
                  "[other]\nFile1=/not/this\n[playlist]\nnumberofentries = 3\nFile1= /m/a.mp3 \n"
                  "Title1=A\nfile3=/m/c.mp3\nFile4=/m/beyond.mp3\nFile02=/m/zero.mp3\n");
    EXPECT_EQ(LoadEntries(path), (Strings{"/m/a.mp3", "/m/c.mp3"}));
}

TEST(Pls, WithoutEntryCountNothingIsRead)
{
    test::TempDir dir;
    bool ok = true;
    EXPECT_TRUE(LoadEntries(dir.Write("list.pls", "[playlist]\nFile1=/m/a.mp3\n"), &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LoadEntries(dir.File("missing.pls"), &ok).empty());
    EXPECT_FALSE(ok);
}

TEST(Pls, HugeEntryCountCostsNothing)
{
    test::TempDir dir;
    // The count is the largest 32-bit signed number, so looking up each number in turn would mean
    // over two thousand million searches. Entry 7 must be found all the same.
    const std::string path =
        dir.Write("list.pls", "[Playlist]\nNumberOfEntries=2147483647\nFile7=/m/x.mp3\n");
    EXPECT_EQ(LoadEntries(path), Strings{"/m/x.mp3"});
}

TEST(Pls, WritesTheExactLinesAndReadsThemBack)
{
    test::TempDir dir;
    CPlsPlaylist playlist;
    playlist.Add("/Out/a.mp4");
    playlist.Add("/Out/b c.mp4");
    ASSERT_TRUE(playlist.Save(dir.File("out.pls")));
    EXPECT_EQ(test::ReadAll(dir.File("out.pls")),
              "[Playlist]\r\nNumberOfEntries=2\r\nFile1=/Out/a.mp4\r\nFile2=/Out/b c.mp4\r\n");
    EXPECT_EQ(LoadEntries(dir.File("out.pls")), (Strings{"/Out/a.mp4", "/Out/b c.mp4"}));

    // An empty list still writes its count, since a file without one fails to load.
    CPlsPlaylist empty;
    ASSERT_TRUE(empty.Save(dir.File("empty.pls")));
    EXPECT_EQ(test::ReadAll(dir.File("empty.pls")), "[Playlist]\r\nNumberOfEntries=0\r\n");
}

TEST(Pls, SavingOverAFileKeepsItsOtherSections)
{
    test::TempDir dir;
    // The old section is found although its name is in lower case, and is taken out whole. The new
    // one goes to the end, so [Extra] now comes before it, and the note ahead of the first section
    // stays.
    const std::string path = dir.Write(
        "old.pls",
        "; note\r\n[playlist]\r\nNumberOfEntries=1\r\nFile1=/old.mp3\r\n[Extra]\r\nk=v\r\n");
    CPlsPlaylist playlist;
    playlist.Add("/new.mp3");
    ASSERT_TRUE(playlist.Save(path));
    EXPECT_EQ(test::ReadAll(path),
              "; note\r\n[Extra]\r\nk=v\r\n[Playlist]\r\nNumberOfEntries=1\r\nFile1=/new.mp3\r\n");
}

TEST(Playlist, FifoIsRefusedWithoutBlocking)
{
    test::TempDir dir;
    for (const char* name : {"pipe.m3u", "pipe.pls"}) {
        const std::string path = dir.File(name);
        // A plain open for reading waits until somebody opens the pipe for writing. Nobody does
        // here, so a blocking open would hang the test.
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        bool ok = true;
        EXPECT_TRUE(LoadEntries(path, &ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST(Playlist, RelativeEntriesResolveAgainstThePlaylistFolder)
{
    EXPECT_EQ(ResolvePlaylistEntry("/lists/p.m3u", "clips/a.mp4"), "/lists/clips/a.mp4");
    // The ".." is kept as written, not folded away.
    EXPECT_EQ(ResolvePlaylistEntry("/lists/p.m3u", "../a b.mp4"), "/lists/../a b.mp4");
    EXPECT_EQ(ResolvePlaylistEntry("/lists/p.m3u", "/abs/a.mp4"), "/abs/a.mp4");
    // An empty entry stays empty and does not turn into the playlist's folder.
    EXPECT_EQ(ResolvePlaylistEntry("/lists/p.m3u", ""), "");
    EXPECT_EQ(ResolvePlaylistEntry("p.m3u", "a.mp4"), "a.mp4");
}

}  // namespace
}  // namespace pellumar
