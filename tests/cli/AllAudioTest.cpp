// pellumar-cli --all-audio, run as a program on a clip of a picture and three sound tracks
// (English, French, German) with a name of blanks, quotes and non-ASCII letters: the help and
// the engine line name it, an MKV output gets every track (the selected first one marked
// default), an AVI output the one track with a note, and a replacement audio stays the one
// sound. Outputs are read back with ffprobe.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

class AllAudio : public testing::Test {
protected:
    void SetUp() override
    {
        input = work.File("in/Film \"drei\" ü.mkv");
        QDir().mkpath(QString::fromStdString(work.File("in")));
        QDir().mkpath(QString::fromStdString(work.File("out")));
        std::vector<std::string> arguments = {
            "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=0.5"};
        const char* const languages[] = {"eng", "fra", "deu"};
        for (int i = 0; i < 3; ++i) {
            arguments.insert(arguments.end(),
                             {"-f", "lavfi", "-i",
                              "sine=frequency=" + std::to_string(300 + 200 * i) + ":duration=0.5"});
        }
        for (int i = 0; i <= 3; ++i)
            arguments.insert(arguments.end(), {"-map", std::to_string(i)});
        for (int i = 0; i < 3; ++i) {
            arguments.insert(arguments.end(), {"-metadata:s:a:" + std::to_string(i),
                                               std::string("language=") + languages[i]});
        }
        arguments.insert(arguments.end(),
                         {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac", input});
        ASSERT_EQ(test::RunProgram("ffmpeg", arguments), 0);
    }

    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"--overwrite", "--output-dir", work.File("out"), input});
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    // The output's audio tracks as "language,default" lines, in the file's order.
    std::vector<std::string> AudioTracks(const std::string& extension) const
    {
        std::string out;
        EXPECT_EQ(test::RunProgram("ffprobe",
                                   {"-v", "error", "-select_streams", "a", "-show_entries",
                                    "stream_tags=language:stream_disposition=default", "-of",
                                    "csv=p=0", work.File("out/Film \"drei\" ü" + extension)},
                                   &out),
                  0);
        return test::Lines(out);
    }

    test::TempDir home;
    test::TempDir work;
    std::string input;
};

TEST_F(AllAudio, EveryTrackWhereTheFormatHoldsThem)
{
    const test::ProgramResult help = Run({"--help"});
    EXPECT_NE(help.out.find("--all-audio"), std::string::npos) << help.out;
    const test::ProgramResult dry = Run({"--format", "MKV - H.265", "--all-audio", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find(" -allaudio "), std::string::npos) << dry.out;

    test::ProgramResult result = Run({"--format", "MKV - H.265", "--all-audio"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AudioTracks(".mkv"), (std::vector<std::string>{"1,eng", "0,fra", "0,deu"}));

    // Without it the one selected track, as before.
    result = Run({"--format", "MKV - H.265"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AudioTracks(".mkv"), (std::vector<std::string>{"1,eng"}));

    result = Run({"--format", "AVI", "--all-audio"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AudioTracks(".avi").size(), 1u);
    EXPECT_NE(result.err.find("holds one audio track"), std::string::npos) << result.err;
}

TEST_F(AllAudio, AReplacementAudioStaysTheOneSound)
{
    const std::string song = work.File("in/song.mp3");
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 0.5;
    spec.audioCodec = "libmp3lame";
    ASSERT_TRUE(test::MakeClip(song, spec));
    const test::ProgramResult result =
        Run({"--format", "MKV - H.265", "--all-audio", "--audio", song});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AudioTracks(".mkv").size(), 1u);
}

}  // namespace
}  // namespace pellumar
