// pellumar-cli and the source's tags and chapters, run as a program on a real audiobook-like
// M4A file (tags, a French sound track, three chapters) with a name of blanks, quotes and
// non-ASCII letters: kept by default, replaced field by field by the tag options, removed when
// given empty, left out with --no-tags, and the chapters cut to --range. Outputs are read back
// with ffprobe.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/ProbedTags.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::Get;

constexpr char kMetadata[] =
    ";FFMETADATA1\n"
    "title=The Book\n"
    "artist=A Reader\n"
    "album=The Series\n"
    "genre=Audiobook\n"
    "comment=Read aloud\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=150\ntitle=Opening\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=150\nEND=300\ntitle=Middle\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=300\nEND=500\ntitle=Closing\n";

class Tags : public testing::Test {
protected:
    void SetUp() override
    {
        input = work.File("in/Hörbuch \"eins\" 1.m4a");
        const std::string metadata = work.Write("in/chapters.txt", kMetadata);
        QDir().mkpath(QString::fromStdString(work.File("out")));
        ASSERT_EQ(test::RunProgram(
                      "ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                 "sine=frequency=330:sample_rate=22050:duration=0.5", "-i",
                                 metadata, "-map", "0", "-map_metadata", "1", "-map_chapters", "1",
                                 "-metadata:s:a:0", "language=fra", "-c:a", "aac", input}),
                  0);
    }

    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"--output-dir", work.File("out"), input});
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    // Converts to `format` with `options`; what the output keeps.
    test::ProbedTags Convert(const std::string& format, const std::string& extension,
                             std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {"--format", format, "--overwrite"});
        const test::ProgramResult result = Run(options);
        EXPECT_EQ(result.status, 0) << result.err;
        const test::ProbedTags probed =
            test::ProbeTags(work.File("out/Hörbuch \"eins\" 1" + extension));
        EXPECT_TRUE(probed.ok);
        return probed;
    }

    test::TempDir home;
    test::TempDir work;
    std::string input;
};

TEST_F(Tags, TheSourcesTagsAndChaptersAreKeptByDefault)
{
    for (const auto& [format, extension] : {std::pair{"MP3", ".mp3"}, {"M4A", ".m4a"}}) {
        SCOPED_TRACE(format);
        const test::ProbedTags out = Convert(format, extension);
        EXPECT_EQ(Get(out.format, "title"), "The Book");
        EXPECT_EQ(Get(out.format, "artist"), "A Reader");
        EXPECT_EQ(Get(out.format, "genre"), "Audiobook");
        ASSERT_EQ(out.chapters.size(), 3u);
        EXPECT_EQ(out.chapters[0].title, "Opening");
        EXPECT_EQ(out.chapters[2].title, "Closing");
        EXPECT_NEAR(out.chapters[1].start, 0.15, 0.001);
        if (std::string_view(format) == "M4A") {
            EXPECT_EQ(Get(out.audio, "language"), "fra");
        }
    }
}

// A tag option replaces its own tag only (the genre and the others stay), and a tag given as
// "" goes; --year and --track given empty too.
TEST_F(Tags, ATagOptionReplacesOnlyItsTag)
{
    const test::ProbedTags out =
        Convert("M4A", ".m4a", {"--title", "Book Two", "--album", "", "--year", ""});
    EXPECT_EQ(Get(out.format, "title"), "Book Two");
    EXPECT_EQ(Get(out.format, "album"), "");
    EXPECT_EQ(Get(out.format, "genre"), "Audiobook");
    EXPECT_EQ(Get(out.format, "artist"), "A Reader");
    EXPECT_EQ(Get(out.format, "comment"), "Read aloud");
    EXPECT_EQ(Get(out.audio, "language"), "fra");
    EXPECT_EQ(out.chapters.size(), 3u);
}

// --no-tags: no tag of the source, global or of the track; the tags given still are written,
// and the chapters stay. The engine line (of the dry run and of a plan) and the help say so.
TEST_F(Tags, NoTagsWritesOnlyTheGivenOnes)
{
    const test::ProgramResult help = Run({"--help"});
    EXPECT_NE(help.out.find("--no-tags"), std::string::npos) << help.out;
    const test::ProgramResult dry = Run({"--format", "MP3", "--no-tags", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find(" -notags "), std::string::npos) << dry.out;
    const test::ProgramResult plan =
        Run({"--format", "MP3", "--no-tags", "--plan", work.File("tags.plan")});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_NE(test::ReadAll(work.File("tags.plan")).find(" -notags "), std::string::npos);
    const test::ProgramResult keeping = Run({"--format", "MP3", "--dry-run"});
    EXPECT_EQ(keeping.out.find("-notags"), std::string::npos) << keeping.out;

    for (const auto& [format, extension] : {std::pair{"MP3", ".mp3"}, {"M4A", ".m4a"}}) {
        SCOPED_TRACE(format);
        const test::ProbedTags none = Convert(format, extension, {"--no-tags"});
        for (const char* key : {"title", "artist", "album", "genre", "comment"}) {
            EXPECT_EQ(Get(none.format, key), "") << key;
        }
        EXPECT_NE(Get(none.audio, "language"), "fra");
        EXPECT_EQ(none.chapters.size(), 3u);

        const test::ProbedTags given =
            Convert(format, extension, {"--no-tags", "--comment", "Mine"});
        EXPECT_EQ(Get(given.format, "comment"), "Mine");
        for (const char* key : {"title", "artist", "album", "genre"}) {
            EXPECT_EQ(Get(given.format, key), "") << key;
        }
    }
}

// --range 0.1-0.4: the opening runs into the range and begins it, the middle follows, the
// closing runs past its end and ends with it.
TEST_F(Tags, TheRangeCutsTheChapters)
{
    const test::ProbedTags out = Convert("MP3", ".mp3", {"--range", "0.1-0.4"});
    ASSERT_EQ(out.chapters.size(), 3u);
    const std::vector<std::pair<double, double>> times = {{0, 0.05}, {0.05, 0.2}, {0.2, 0.3}};
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(out.chapters[i].start, times[i].first, 0.001) << i;
        EXPECT_NEAR(out.chapters[i].end, times[i].second, 0.001) << i;
    }
    EXPECT_EQ(out.chapters[0].title, "Opening");
}

}  // namespace
}  // namespace pellumar
