// pellumar-cli --list-streams, run as a program on real files made here: one line per video,
// audio and subtitle stream with its number within its kind, coding, language and title, the
// fields escaped as the result lines' paths are; covers are no stream to list; files that are
// no media are named in the error.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/StreamedMedia.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

class StreamList : public testing::Test {
protected:
    test::ProgramResult Run(const std::vector<std::string>& arguments) const
    {
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process, 60000);
    }

    test::TempDir home;
    test::TempDir work;
};

TEST_F(StreamList, EveryStreamOfAFileWithItsNumberKindCodingLanguageAndTitle)
{
    const std::string path =
        test::MakeSubtitledClip(work.Path(), "Film \"zwei\" \xC3\xA9t\xC3\xA9.mkv");
    ASSERT_FALSE(path.empty());
    const test::ProgramResult r = Run({"--list-streams", path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::Lines(r.out), (std::vector<std::string>{
                                      "1\tvideo\tmpeg4\t\t",
                                      "1\taudio\taac\teng\tMain \xC3\xA4",
                                      "2\taudio\taac\tdeu\tKommentar\\tZwei",
                                      "1\tsubtitle\tsubrip\tfra\tForced",
                                      "2\tsubtitle\tass\tjpn\tSigns",
                                  }));
    EXPECT_EQ(r.err, "");
    // The value may follow an equals sign, as every option's may.
    EXPECT_EQ(Run({"--list-streams=" + path}).out, r.out);
}

TEST_F(StreamList, ACoverIsNoVideoStream)
{
    const std::string song = work.File("song.mp3");
    ASSERT_TRUE(test::MakeCoveredSong(song));
    const test::ProgramResult r = Run({"--list-streams", song});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\taudio\tmp3\t\t\n");
}

TEST_F(StreamList, WhatIsNoMediaFileIsNamedAndFails)
{
    const std::string text = work.Write("notes \"1\".mkv", "no media in here\n");
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {text, "'" + text + "': not a media file"},
        {work.File("missing.mkv"), "'" + work.File("missing.mkv") + "': there is no such file"},
        {work.Path(), "'" + work.Path() + "': not a regular file"},
    };
    for (const auto& c : cases) {
        const test::ProgramResult r = Run({"--list-streams", c.path});
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A name's control characters never reach the terminal raw.
    const test::ProgramResult odd = Run({"--list-streams", work.File("bell\a.mkv")});
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.err.find("bell\\x07.mkv"), std::string::npos) << odd.err;

    const test::ProgramResult extra = Run({"--list-streams", text, text});
    EXPECT_EQ(extra.status, 2);
    EXPECT_NE(extra.err.find("--list-streams takes one FILE"), std::string::npos) << extra.err;
    EXPECT_EQ(Run({"--list-streams"}).status, 2);
}

TEST_F(StreamList, HelpTellsTheFields)
{
    const test::ProgramResult r = Run({"--help"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--list-streams FILE"), std::string::npos);
    EXPECT_NE(r.out.find("kind (video, audio or"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace pellumar
