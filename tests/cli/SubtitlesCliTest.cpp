// pellumar-cli --subtitles all|none|N,M, run as a program on a Matroska clip with a French SRT
// and a German ASS stream and a name of blanks, quotes and non-ASCII letters: every stream is
// kept by default, none with "none", those named by number otherwise (in the file's order);
// bad values are refused before anything is converted. Outputs are read back with ffprobe.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// The (codec, language) of each subtitle stream of `path`, in order.
std::vector<std::pair<std::string, std::string>> Subtitles(const std::string& path)
{
    // Stays empty when ffprobe gives no output; the parsing below then ends in an empty list
    // instead of failing.
    std::string json;
    // The status check is what tells a failed probe from a file without subtitles, since both
    // return an empty list. It is an EXPECT because gtest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    EXPECT_EQ(
        test::RunProgram(
            "ffprobe",
            {"-v", "error", "-of", "json", "-show_streams", "-select_streams", "s", path}, &json),
        0)
        << path;
    std::vector<std::pair<std::string, std::string>> found;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        // A stream without a language tag gets an empty string as its second part, so it still
        // counts in the list.
        found.emplace_back(
            stream.value("codec_name").toString().toStdString(),
            stream.value("tags").toObject().value("language").toString().toStdString());
    }
    return found;
}

// gtest builds a new fixture for each test, so every test starts with its own clip and an empty
// out folder. Cases looped over inside one test share that folder, and a file written by one case
// is still there for the next.
class SubtitlesCli : public testing::Test {
protected:
    void SetUp() override
    {
        input = work.File("in/Film \"zwei\" ü.mkv");
        // Both subtitle files hold one cue that lies inside the 0.6 seconds of picture and sound:
        // 0.1 to 0.4 here, 0.2 to 0.5 in the ASS file.
        const std::string srt =
            work.Write("in/a.srt", "1\n00:00:00,100 --> 00:00:00,400\nBonjour\n\n");
        const std::string ass = work.Write(
            "in/b.ass",
            "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, "
            "Fontsize\nStyle: Default,Arial,16\n\n[Events]\nFormat: Layer, Start, End, Style, "
            "Text\nDialogue: 0,0:00:00.20,0:00:00.50,Default,Hallo\n");
        QDir().mkpath(QString::fromStdString(work.File("out")));
        // The inputs are mapped in the order picture, sound, SRT, ASS, which makes the French
        // stream subtitle 1 and the German one subtitle 2 for --subtitles. ffmpeg's own s:s:0 and
        // s:s:1 count from zero. Copying the subtitles keeps their codecs as subrip and ass, the
        // names the tests compare with.
        ASSERT_EQ(test::RunProgram("ffmpeg", {"-v",
                                              "error",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=64x48:rate=10:duration=0.6",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=sample_rate=22050:duration=0.6",
                                              "-i",
                                              srt,
                                              "-i",
                                              ass,
                                              "-map",
                                              "0",
                                              "-map",
                                              "1",
                                              "-map",
                                              "2",
                                              "-map",
                                              "3",
                                              "-c:v",
                                              "mpeg4",
                                              "-c:a",
                                              "aac",
                                              "-c:s",
                                              "copy",
                                              "-metadata:s:s:0",
                                              "language=fra",
                                              "-metadata:s:s:1",
                                              "language=deu",
                                              input}),
                  0);
    }

    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        // Matroska is only the default: a test that passes its own --format keeps it, and must
        // then work out the output's extension itself.
        if (std::find(arguments.begin(), arguments.end(), "--format") == arguments.end())
            arguments.insert(arguments.end(), {"--format", "MKV - H.265"});
        // Cases of one test write to the same output path, hence --overwrite.
        arguments.insert(arguments.end(), {"--overwrite", "--output-dir", work.File("out"), input});
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    // Holds for the default Matroska format only; the name is the input's, in the out folder.
    std::string Output() const { return work.File("out/Film \"zwei\" ü.mkv"); }

    test::TempDir home;
    test::TempDir work;
    std::string input;
};

using Streams = std::vector<std::pair<std::string, std::string>>;

TEST_F(SubtitlesCli, KeepsAllByDefaultNoneOrThoseNumbered)
{
    // Numbers count from one, so "2" keeps the German stream alone. "2,1" expects the same list as
    // "all", French first: the numbers choose streams but do not reorder them.
    const struct {
        std::vector<std::string> options;
        Streams kept;
    } cases[] = {
        {{}, {{"subrip", "fra"}, {"ass", "deu"}}},
        {{"--subtitles", "all"}, {{"subrip", "fra"}, {"ass", "deu"}}},
        {{"--subtitles", "none"}, {}},
        {{"--subtitles", "2"}, {{"ass", "deu"}}},
        {{"--subtitles", "2,1"}, {{"subrip", "fra"}, {"ass", "deu"}}},
    };
    for (const auto& c : cases) {
        // Each row's options are either empty or a name followed by its value, so index 1 is the
        // value.
        SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
        const test::ProgramResult r = Run(c.options);
        // Must be fatal: after a failed run, the probe below could read the output left by the
        // case before.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Subtitles(Output()), c.kept);
    }
}

// A device format keeps one picture and one sound only.
TEST_F(SubtitlesCli, TheDeviceFormatsKeepNone)
{
    const test::ProgramResult r = Run({"--format", "Apple iPod - H.264"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = work.File("out/Film \"zwei\" ü.mp4");
    // Checked before probing, so that the empty list below comes from a real output.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
    EXPECT_TRUE(Subtitles(out).empty());
}

TEST_F(SubtitlesCli, RefusesBadValuesAndStreamsTheInputLacks)
{
    // Covers an empty value, zero, a word, empty fields at either end and in the middle, a wrong
    // separator, a negative number and a keyword in the wrong case.
    for (const char* value : {"", "0", "x", "1,", ",1", "1;2", "-1", "1,,2", "All"}) {
        SCOPED_TRACE(value);
        const test::ProgramResult r = Run({"--subtitles", value});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--subtitles"), std::string::npos) << r.err;
        // Nothing in this test converts successfully, so the path stays free and a file there
        // would mean a refused value was converted.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Output())));
    }
    // A stream the input does not have: that item fails, naming its file.
    const test::ProgramResult r = Run({"--subtitles", "3"});
    // "3" is well formed, but the clip has two subtitle streams. Any status but 0 passes here,
    // unlike the 2 expected for malformed values.
    EXPECT_NE(r.status, 0);
    // The two streams are joined, so the message may come on either.
    EXPECT_NE((r.out + r.err).find("no subtitle stream 3"), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Film \"zwei\" ü.mkv"), std::string::npos) << r.out << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Output())));
}

TEST_F(SubtitlesCli, HelpNamesTheOption)
{
    // Started without Run, which would add a format, an output folder and the input to the command
    // line.
    QProcess process;
    test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), {"--help"},
                         test::CliEnvironment(home), work.Path());
    const test::ProgramResult help = test::RunToEnd(process);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--subtitles all|none|N,M"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace pellumar
