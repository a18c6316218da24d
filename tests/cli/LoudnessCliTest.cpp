// pellumar-cli --loudness, run as a program: every output is brought to the target under the
// -1 dBTP ceiling, or with --loudness-album the inputs of one folder get one gain, so that the
// album meets the target and its tracks keep their differences. Sources and outputs are
// measured by the ffmpeg program's EBU R 128 meter (ebur128 with true peak).
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Both values start as NAN, and Meter returns them like that when ffmpeg fails or prints no
// summary. A comparison with NAN is false, so EXPECT_NEAR and EXPECT_LE fail on a missing
// measurement instead of passing by chance.
struct Measured {
    double integrated = NAN;
    double truePeak = NAN;
};

// The meter's summary of the sound of `paths` played one after the other.
Measured Meter(const std::vector<std::string>& paths)
{
    // After sh -c come the command, the shell's own name as $0, and the paths from $1 on. The
    // command stays empty here because it is only known once the loop has counted the inputs.
    std::vector<std::string> arguments = {"-c", "", "sh"};
    std::string command = "ffmpeg -nostdin";
    std::string inputs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Paths go in as quoted positional parameters, not as text in the command, so a name with
        // a space such as "1 quiet.flac" stays one argument.
        command += " -i \"$" + std::to_string(i + 1) + "\"";
        inputs += "[" + std::to_string(i) + ":a]";
        arguments.push_back(paths[i]);
    }
    // Two paths give "[0:a][1:a]concat=n=2:v=0:a=1,ebur128=peak=true", so the meter sees one
    // continuous sound. ffmpeg reports on stderr, hence the redirection into the output that is
    // captured.
    command += " -filter_complex '" + inputs + "concat=n=" + std::to_string(paths.size()) +
               ":v=0:a=1,ebur128=peak=true' -f null - 2>&1";
    arguments[1] = command;
    std::string said;
    Measured measured;
    if (test::RunProgram("sh", arguments, &said) != 0)
        return measured;
    // The meter also logs running values while it works; the last "Summary:" marks where the final
    // ones begin.
    const std::size_t summary = said.rfind("Summary:");
    if (summary == std::string::npos)
        return measured;
    // Reads the number behind the first `label` at or after `from`: strtod skips the padding and
    // stops at the unit. A label that is not found gives NAN.
    const auto after = [&](const char* label, std::size_t from) {
        const std::size_t at = said.find(label, from);
        return at == std::string::npos
                   ? NAN
                   : std::strtod(said.c_str() + at + std::strlen(label), nullptr);
    };
    measured.integrated = after("I:", summary);
    // The search starts at the "True peak:" heading, whose lower-case p keeps it from matching
    // "Peak:" itself. Without the heading, find returns npos, the search from there finds nothing,
    // and the peak stays NAN.
    measured.truePeak = after("Peak:", said.find("True peak:", summary));
    return measured;
}

class LoudnessCli : public testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(work.File("album")));
        QDir().mkpath(QString::fromStdString(work.File("single")));
        QDir().mkpath(QString::fromStdString(work.File("out")));
        QDir().mkpath(QString::fromStdString(work.File("films")));
        // Three tracks of an album at different levels and a single of its own.
        const std::pair<const char*, const char*> tracks[] = {
            {"album/1 quiet.flac", "anoisesrc=c=pink:a=0.05:s=1"},
            {"album/2 middle.flac", "anoisesrc=c=pink:a=0.12:s=2"},
            {"album/3 tone.flac", "sine=f=330,volume=-18dB"},
            {"single/loud.flac", "anoisesrc=c=brown:a=0.4:s=3"},
        };
        // The generators have no end of their own, so atrim cuts each to ten seconds. A clip that
        // cannot be made ends SetUp with a fatal failure, and the test body does not run.
        for (const auto& [name, source] : tracks) {
            ASSERT_EQ(test::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                  std::string(source) + ",atrim=end=10", "-ac", "2",
                                                  "-ar", "44100", "-c:a", "flac", work.File(name)}),
                      0)
                << name;
        }
    }

    // Adds what the tests share behind the caller's options: both source folders as inputs, and
    // one output folder where --flat puts the files side by side, so that the tests find them as
    // out/<name>.
    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(),
                         {"--flat", "--overwrite", "--output-dir", work.File("out"),
                          work.File("album"), work.File("single")});
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    test::TempDir home;
    test::TempDir work;
    // Must stay below `work`: members are initialised in the order of declaration, and these paths
    // are built from it. The order of the tracks matches the output names in ExpectAlbumKept,
    // which pairs them by index.
    const std::vector<std::string> albumSources = {work.File("album/1 quiet.flac"),
                                                   work.File("album/2 middle.flac"),
                                                   work.File("album/3 tone.flac")};
};

TEST_F(LoudnessCli, EveryOutputMeetsTheTargetUnderTheCeiling)
{
    const test::ProgramResult run =
        Run({"--format", "MP3", "--preset", "Higher Quality", "--loudness", "-14"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"1 quiet", "2 middle", "3 tone", "loud"}) {
        SCOPED_TRACE(name);
        const Measured out = Meter({work.File(std::string("out/") + name + ".mp3")});
        EXPECT_NEAR(out.integrated, -14, 0.5);
        EXPECT_LE(out.truePeak, -1.0);
    }
}

// The album's outputs meet the target together and keep the sources' differences; the single
// is an album of its own.
void ExpectAlbumKept(const test::TempDir& work, const std::vector<std::string>& sources)
{
    std::vector<std::string> outputs;
    for (const char* name : {"1 quiet", "2 middle", "3 tone"})
        outputs.push_back(work.File(std::string("out/") + name + ".flac"));
    EXPECT_NEAR(Meter(outputs).integrated, -16, 0.5);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i]);
        // Levels are taken relative to the first track, so a gain common to all cancels out.
        // Sources at -40 and -32 raised by 20 become -20 and -12, still 8 apart; brought to the
        // target one by one they would be 0 apart, and the check would fail. For the first track
        // both differences are 0, which leaves its peak as the real check.
        const double source = Meter({sources[i]}).integrated - Meter({sources[0]}).integrated;
        const double output = Meter({outputs[i]}).integrated - Meter({outputs[0]}).integrated;
        EXPECT_NEAR(output, source, 0.5);
        EXPECT_LE(Meter({outputs[i]}).truePeak, -1.0);
    }
    EXPECT_NEAR(Meter({work.File("out/loud.flac")}).integrated, -16, 0.5);
}

TEST_F(LoudnessCli, AnAlbumGetsOneGainAndKeepsItsDifferences)
{
    const test::ProgramResult run =
        Run({"--format", "FLAC", "--loudness", "-16", "--loudness-album"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectAlbumKept(work, albumSources);
}

// A plan measures the album when it is written; its lines carry the gains, and the tasks that
// convert its items one at a time keep the album as one run does.
TEST_F(LoudnessCli, APlanCarriesTheAlbumsGains)
{
    const std::string plan = work.File("plan.txt");
    const test::ProgramResult written =
        Run({"--format", "FLAC", "--loudness", "-16", "--loudness-album", "--plan", plan});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string text = test::ReadAll(plan);
    // The plan has to hold finished gains, not a request to measure: an item run by itself would
    // otherwise have to find the album's level again.
    EXPECT_NE(text.find(" -loudness "), std::string::npos) << text;
    EXPECT_EQ(text.find("-measureloudness"), std::string::npos) << text;
    // Items count from 0: the three album tracks and the single. Each runs in a process of its
    // own, so nothing carries over in memory from one to the next.
    for (int item = 0; item < 4; ++item) {
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH),
                             {"--run-plan", plan, "--item", std::to_string(item)},
                             test::CliEnvironment(home), work.Path());
        const test::ProgramResult task = test::RunToEnd(process);
        ASSERT_EQ(task.status, 0) << task.err;
    }
    ExpectAlbumKept(work, albumSources);
}

// A video without sound is converted as it is beside one whose sound is brought to the target.
TEST_F(LoudnessCli, AVideoWithoutSoundIsConvertedAsItIs)
{
    test::ClipSpec silent;
    silent.seconds = 1;
    silent.audioStreams = 0;
    ASSERT_TRUE(test::MakeClip(work.File("films/silent.mkv"), silent));
    ASSERT_EQ(test::RunProgram(
                  "ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=6", "-f",
                             "lavfi", "-i", "anoisesrc=c=pink:a=0.05:d=6", "-ac", "2", "-c:v",
                             "mpeg4", "-c:a", "aac", work.File("films/talk.mkv")}),
              0);
    // The first pass treats each film by itself; the second groups the silent one with the one
    // that has sound. Both write the same outputs, which is why --overwrite is given.
    for (const char* loudnessAlbum : {"", "--loudness-album"}) {
        SCOPED_TRACE(loudnessAlbum);
        std::vector<std::string> arguments = {
            "--format",    "MP4",          "--loudness",     "-14",
            "--overwrite", "--output-dir", work.File("out"), work.File("films")};
        // The empty string stands for no option and must not reach the program as an argument.
        if (*loudnessAlbum != '\0')
            arguments.push_back(loudnessAlbum);
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        const test::ProgramResult run = test::RunToEnd(process);
        ASSERT_EQ(run.status, 0) << run.err;
        // There is no sound to meter here, so the check is that the one video stream came through.
        EXPECT_EQ(test::Probe(work.File("out/silent.mp4")).Count("video"), 1);
        EXPECT_NEAR(Meter({work.File("out/talk.mp4")}).integrated, -14, 0.5);
    }
}

TEST_F(LoudnessCli, BadRequestsAreRefusedBeforeAnythingIsWritten)
{
    // Two targets are refused, one outside the range and one that is no number, then the album
    // option without a target. Run adds valid inputs to each row, so the refusal has to come from
    // these options.
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } rows[] = {
        {{"--format", "MP3", "--loudness", "-3"}, "-70 to -5"},
        {{"--format", "MP3", "--loudness", "loud"}, "-70 to -5"},
        {{"--format", "MP3", "--loudness-album"}, "--loudness-album needs --loudness"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        const test::ProgramResult run = Run(row.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    }
    // Checked once after the loop: SetUp made the folder empty, so a file left by any of the rows
    // would show.
    EXPECT_TRUE(QDir(QString::fromStdString(work.File("out"))).isEmpty());
}

}  // namespace
}  // namespace pellumar
