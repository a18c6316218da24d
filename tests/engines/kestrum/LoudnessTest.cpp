// Even loudness: the engine measures the sound a conversion would take and applies a gain per
// track that brings it to a target while its true peak stays under the ceiling, checks the
// finished output and corrects the gain once. The oracle is the ffmpeg program's EBU R 128
// meter (ebur128 with true peak) on the sources and the outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/ArgumentLine.h"
#include "kestrum/LoudnessLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using kestrum::LoudnessFigures;
using kestrum::TrackGain;
using test::EngineEntry;

// What the ffmpeg program's meter says of the first audio stream of `path` (or of the stream
// `stream`), between `start` and `end` seconds when given.
std::optional<LoudnessFigures> Oracle(const std::string& path, int stream = 0,
                                      const std::string& trim = "")
{
    // The shell command sends ffmpeg's error stream to its standard output, because ffmpeg logs
    // there and the meter's summary is part of that log.
    std::string said;
    // `trim` is a filter prefix that must bring its own trailing comma: "atrim=start=3:end=8,"
    // gives "atrim=start=3:end=8,ebur128=peak=true", and an empty one leaves the meter alone.
    // Without peak=true the summary has no true peak to read.
    const std::string filters = trim + "ebur128=peak=true";
    // The path and the filters reach the script as "$1" and "$2" (the second "sh" fills $0), so
    // the shell doesn't split or expand them and a name such as "two tracks.mkv" stays whole. The
    // stream number can be pasted into the script because it is an int.
    const int status =
        test::RunProgram("sh",
                         {"-c",
                          "ffmpeg -nostdin -i \"$1\" -map 0:a:" + std::to_string(stream) +
                              " -filter:a \"$2\" -f null - 2>&1",
                          "sh", path, filters},
                         &said);
    // The meter also logs running values under the same labels while it reads, so the figures are
    // looked for from the last "Summary:" on.
    const std::size_t summary = said.rfind("Summary:");
    if (status != 0 || summary == std::string::npos)
        return std::nullopt;
    // Reads the number behind a label: strtod skips the blanks and stops at the unit, so "I:
    // -23.0 LUFS" gives -23.0. A label that isn't found gives NAN, which fails both EXPECT_NEAR
    // and EXPECT_LE, so a missing figure can't pass unnoticed.
    const auto after = [&](const char* label, std::size_t from) -> double {
        const std::size_t at = said.find(label, from);
        return at == std::string::npos
                   ? NAN
                   : std::strtod(said.c_str() + at + std::strlen(label), nullptr);
    };
    LoudnessFigures figures;
    figures.integrated = after("I:", summary);
    // The summary has a second "Threshold:" under the loudness range; the first one after the
    // heading belongs to the integrated loudness.
    figures.threshold = after("Threshold:", summary);
    figures.range = after("LRA:", summary);
    // The search starts at the "True peak:" heading and is case-sensitive, so the heading's own
    // "peak:" doesn't match. If the heading is missing, the start is npos and the result is NAN.
    figures.truePeak = after("Peak:", said.find("True peak:", summary));
    return figures;
}

// A sound of `seconds` made by the lavfi `source` graph, written to `path` with `codec`.
bool MakeSound(const std::string& path, const std::string& source,
               const std::vector<std::string>& codec = {"-c:a", "flac"}, double seconds = 15)
{
    // The sources used here have no end of their own, so atrim is what lets ffmpeg finish. It is
    // appended with a comma, so `source` must be a graph that can take one more filter at its end.
    std::vector<std::string> arguments = {
        "-v", "error", "-f", "lavfi", "-i", source + ",atrim=end=" + std::to_string(seconds)};
    // ffmpeg applies options to the file that follows them, so the codec goes after the input and
    // before the output path.
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.insert(arguments.end(), {"-y", path});
    return test::RunProgram("ffmpeg", arguments) == 0;
}

// Tones and noise at three levels: quiet, middling, and peaky.
const char* const kQuiet = "sine=f=440:r=44100,volume=-30dB,aformat=channel_layouts=stereo";
// The fixed seed (s=7) makes the noise the same on each run, so its loudness doesn't vary between
// runs.
const char* const kMiddle =
    "anoisesrc=c=pink:r=48000:a=0.2:s=7,lowpass=f=6000,aformat=channel_layouts=stereo";
// A quiet hiss with a click near full scale twice a second: a plain gain to a target would push
// the clicks far past the ceiling.
const char* const kPeaky =
    "aevalsrc=exprs='0.08*(2*random(0)-1)+0.9*sin(2*PI*3000*t)*lt(mod(t,0.5),0.001)':s=44100,"
    "aformat=channel_layouts=stereo";

// Holds an engine and a folder of source clips for a whole suite, and a fresh folder per test for
// what that test writes. googletest runs the suite set-up again for a derived fixture's suite, so
// LoudnessTarget gets its own engine and makes its clips anew.
class Loudness : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new EngineEntry;
        s_folder = new test::TempDir;
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_folder;
        s_engine = nullptr;
        s_folder = nullptr;
    }

    // The figures the engine reports for the line's input(s), one per track.
    static std::vector<LoudnessFigures> Measure(const std::string& options,
                                                std::string* failure = nullptr)
    {
        // The line names no output: with -measureloudness the results come back as status texts.
        // Statuses that don't parse as a loudness report are skipped.
        const EngineEntry::Run run = s_engine->Convert(" encoder " + options + " -measureloudness");
        std::vector<LoudnessFigures> figures;
        for (const std::string& status : run.statuses) {
            if (const auto report = kestrum::ParseLoudnessReport(status)) {
                // Tracks are numbered from 1 and must be reported in order: with two figures
                // collected, the next report has to be for track 3. This lets callers use the
                // vector's index as the track.
                EXPECT_EQ(report->first, static_cast<int>(figures.size()) + 1);
                figures.push_back(report->second);
            }
        }
        if (failure != nullptr)
            *failure = run.messages.empty() ? "" : run.messages.front();
        // Without `failure` the run must succeed. With it, success and an empty first message must
        // go together, so a failure without a message is caught here too.
        EXPECT_EQ(run.result == 0, failure != nullptr ? failure->empty() : true);
        return figures;
    }

    // Makes the clip on the first call for `name` and returns the same file afterwards without
    // looking at `source`. A name must therefore stand for one source throughout a suite.
    static std::string Clip(const std::string& name, const std::string& source)
    {
        const std::string path = s_folder->File(name);
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(MakeSound(path, source)) << name;
        }
        return path;
    }

    static EngineEntry* s_engine;
    static test::TempDir* s_folder;
    // googletest builds a new fixture object per test, so equal names such as "film.mkv" in two
    // tests don't meet.
    test::TempDir dir;
};

EngineEntry* Loudness::s_engine = nullptr;
test::TempDir* Loudness::s_folder = nullptr;

// Rounding to one decimal accounts for up to 0.05 of each difference: an engine's -20.74 against a
// printed -20.7 differs by 0.04 and passes. The threshold is not compared.
void ExpectSameFigures(const LoudnessFigures& engine, const LoudnessFigures& oracle)
{
    // The oracle prints one decimal.
    EXPECT_NEAR(engine.integrated, oracle.integrated, 0.15);
    EXPECT_NEAR(engine.range, oracle.range, 0.6);
    EXPECT_NEAR(engine.truePeak, oracle.truePeak, 0.25);
}

TEST_F(Loudness, MeasuresWhatTheMeterOfTheFfmpegProgramMeasures)
{
    for (const auto& [name, source] :
         {std::pair{"quiet.flac", kQuiet}, std::pair{"middle.flac", kMiddle},
          std::pair{"peaky.flac", kPeaky}}) {
        SCOPED_TRACE(name);
        const std::string clip = Clip(name, source);
        const std::vector<LoudnessFigures> figures = Measure("-i " + QuotePath(clip));
        const auto oracle = Oracle(clip);
        ASSERT_TRUE(oracle);
        ASSERT_EQ(figures.size(), 1u);
        ExpectSameFigures(figures[0], *oracle);
    }
}

TEST_F(Loudness, MeasuresTheRangeAndOnlyTheSoundOfAVideo)
{
    const std::string video = dir.File("talk.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg",
                               {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=12",
                                "-f", "lavfi", "-i", std::string(kMiddle) + ",atrim=end=12", "-c:v",
                                "mpeg4", "-c:a", "aac", "-b:a", "192k", "-y", video}),
              0);
    const auto whole = Oracle(video);
    const auto ranged = Oracle(video, 0, "atrim=start=3:end=8,");
    ASSERT_TRUE(whole && ranged);
    const std::vector<LoudnessFigures> all = Measure("-i " + QuotePath(video));
    ASSERT_EQ(all.size(), 1u);
    ExpectSameFigures(all[0], *whole);
    // -t is a length while atrim's end is a point in time: 3 s plus 5 s ends at 8 s, the range the
    // oracle was given.
    const std::vector<LoudnessFigures> part =
        Measure("-i " + QuotePath(video) + " -ss 00:00:03.000 -t 00:00:05.000");
    ASSERT_EQ(part.size(), 1u);
    ExpectSameFigures(part[0], *ranged);
}

// A replacement audio is what the conversion takes, so it is what is measured, in the range.
TEST_F(Loudness, MeasuresTheReplacementAudioInTheRange)
{
    const std::string video = dir.File("film.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg",
                               {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=12",
                                "-f", "lavfi", "-i", std::string(kQuiet) + ",atrim=end=12", "-c:v",
                                "mpeg4", "-c:a", "aac", "-y", video}),
              0);
    // The film's own sound is the quiet tone and the replacement is the louder noise, so measuring
    // the wrong one would miss the oracle's figures. The range is 2 s plus 7 s, hence end=9.
    const std::string replacement = Clip("middle.flac", kMiddle);
    const auto ranged = Oracle(replacement, 0, "atrim=start=2:end=9,");
    ASSERT_TRUE(ranged);
    const std::vector<LoudnessFigures> figures =
        Measure("-i " + QuotePath(video) + " -i " + QuotePath(replacement) +
                " -ss 00:00:02.000 -t 00:00:07.000");
    ASSERT_EQ(figures.size(), 1u);
    ExpectSameFigures(figures[0], *ranged);
}

// The two tracks differ in level, so swapped or mixed tracks would show. Without -allaudio the
// same file must give one report.
TEST_F(Loudness, MeasuresEveryTrackOnItsOwnWithAllAudio)
{
    const std::string clip = dir.File("two tracks.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                          std::string(kQuiet) + ",atrim=end=12", "-f", "lavfi",
                                          "-i", std::string(kMiddle) + ",atrim=end=12", "-map", "0",
                                          "-map", "1", "-c:a", "flac", "-y", clip}),
              0);
    const std::vector<LoudnessFigures> one = Measure("-i " + QuotePath(clip));
    const std::vector<LoudnessFigures> both = Measure("-i " + QuotePath(clip) + " -allaudio");
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(both.size(), 2u);
    for (int track = 0; track < 2; ++track) {
        const auto oracle = Oracle(clip, track);
        ASSERT_TRUE(oracle);
        ExpectSameFigures(both[static_cast<std::size_t>(track)], *oracle);
    }
}

TEST_F(Loudness, ASourceWithoutSoundIsNamedInTheFailure)
{
    const std::string video = dir.File("silent film.mkv");
    test::ClipSpec spec;
    spec.seconds = 1;
    spec.audioStreams = 0;
    ASSERT_TRUE(test::MakeClip(video, spec));
    // Passing `failure` makes Measure accept a failing run and hand over its first message.
    std::string failure;
    EXPECT_TRUE(Measure("-i " + QuotePath(video), &failure).empty());
    EXPECT_NE(failure.find(video), std::string::npos) << failure;
    EXPECT_NE(failure.find("no sound"), std::string::npos) << failure;
}

// One conversion to check: the source graph, the loudness to reach, the output's extension and
// codec options, and how far the result may lie from the target.
struct TargetCase {
    const char* name;
    const char* source;
    double target;
    const char* extension;
    const char* options;
    double tolerance;
};

// googletest finds this by argument-dependent lookup and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class LoudnessTarget : public Loudness, public testing::WithParamInterface<TargetCase> {};

// Measure, gain, convert: the output meets the target and its true peak stays under -1 dBTP,
// whichever way the gain had to be applied and whatever the encoder did to it.
TEST_P(LoudnessTarget, OutputMeetsTheTargetUnderTheCeiling)
{
    const TargetCase& c = GetParam();
    // These compare pointers, not text, which works because the cases hold the constants
    // themselves. Any other source falls through to "middle", so a new one needs its own name here
    // or Clip could return the wrong file.
    const std::string clip = Clip(std::string(c.source == kQuiet   ? "quiet"
                                              : c.source == kPeaky ? "peaky"
                                                                   : "middle") +
                                      ".flac",
                                  c.source);
    const std::vector<LoudnessFigures> figures = Measure("-i " + QuotePath(clip));
    ASSERT_EQ(figures.size(), 1u);
    // The gain is the distance to the target: a source at -20 with a target of -14 needs +6 dB.
    // The measured figures travel with it on the line.
    const TrackGain gain{c.target - figures[0].integrated, figures[0]};
    const std::string out = dir.File(std::string("out.") + c.extension);
    const EngineEntry::Run run =
        s_engine->Convert(" encoder -i " + QuotePath(clip) + " " + c.options + " -loudness " +
                          kestrum::FormatTrackGains({gain}) + " -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const auto oracle = Oracle(out);
    ASSERT_TRUE(oracle);
    EXPECT_NEAR(oracle->integrated, c.target, c.tolerance);
    EXPECT_LE(oracle->truePeak, -1.0);
}

INSTANTIATE_TEST_SUITE_P(
    TargetsAndEncoders, LoudnessTarget,
    testing::Values(
        TargetCase{"quiet_to_broadcast_flac", kQuiet, -23, "flac", "-f flac -acodec flac", 0.5},
        TargetCase{"quiet_to_streaming_mp3_192k", kQuiet, -14, "mp3",
                   "-f mp3 -acodec libmp3lame -ab 192000", 0.5},
        TargetCase{"middle_to_podcast_mp3_128k", kMiddle, -16, "mp3",
                   "-f mp3 -acodec libmp3lame -ab 128000", 0.5},
        TargetCase{"middle_to_streaming_aac", kMiddle, -14, "m4a", "-f ipod -acodec aac -ab 160000",
                   0.5},
        TargetCase{"middle_to_broadcast_mp3_96k", kMiddle, -23, "mp3",
                   "-f mp3 -acodec libmp3lame -ab 96000", 1.0},
        // Its peaks would pass the ceiling with a plain gain: held by the dynamic mode.
        TargetCase{"peaky_to_streaming_flac", kPeaky, -14, "flac", "-f flac -acodec flac", 0.5},
        TargetCase{"peaky_to_streaming_mp3_128k", kPeaky, -14, "mp3",
                   "-f mp3 -acodec libmp3lame -ab 128000", 0.5},
        TargetCase{"peaky_to_podcast_aac", kPeaky, -16, "m4a", "-f ipod -acodec aac -ab 128000",
                   0.5}));

// The sound of a video file gets its gain, the picture is untouched.
TEST_F(Loudness, AVideosSoundMeetsTheTarget)
{
    const std::string video = dir.File("film.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg",
                               {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=12",
                                "-f", "lavfi", "-i", std::string(kQuiet) + ",atrim=end=12", "-c:v",
                                "mpeg4", "-c:a", "aac", "-y", video}),
              0);
    const std::vector<LoudnessFigures> figures = Measure("-i " + QuotePath(video));
    ASSERT_EQ(figures.size(), 1u);
    const std::string out = dir.File("film.mp4");
    const EngineEntry::Run run = s_engine->Convert(
        " encoder -i " + QuotePath(video) + " -f mp4 -vcodec mpeg4 -acodec aac -loudness " +
        kestrum::FormatTrackGains({{-16 - figures[0].integrated, figures[0]}}) + " -y " +
        QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const auto oracle = Oracle(out);
    ASSERT_TRUE(oracle);
    EXPECT_NEAR(oracle->integrated, -16, 0.5);
    EXPECT_LE(oracle->truePeak, -1.0);
    // The conversion with a gain must still carry the picture stream.
    EXPECT_EQ(test::Probe(out).Count("video"), 1);
}

// A gain that misses (here: figures 2 LU off the truth) is found on the finished output and
// corrected once, so the output lands where the gain aimed.
TEST_F(Loudness, AnOutputOffItsAimIsCorrectedOnce)
{
    const std::string clip = Clip("middle.flac", kMiddle);
    std::vector<LoudnessFigures> figures = Measure("-i " + QuotePath(clip));
    ASSERT_EQ(figures.size(), 1u);
    LoudnessFigures claimed = figures[0];
    // With a true loudness of -18 the claim is -16, so the gain for -20 becomes -4 dB and the
    // first result lies at -22, 2 LU too low. That is well outside the 0.5 checked below, so the
    // test passes only if the error is made good.
    claimed.integrated += 2;
    const std::string out = dir.File("corrected.flac");
    const EngineEntry::Run run = s_engine->Convert(
        " encoder -i " + QuotePath(clip) + " -f flac -acodec flac -loudness " +
        kestrum::FormatTrackGains({{-20 - claimed.integrated, claimed}}) + " -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    // The status shows that a correction took place, which the final loudness alone would not.
    EXPECT_NE(
        std::find(run.statuses.begin(), run.statuses.end(), "The output's loudness is corrected."),
        run.statuses.end());
    const auto oracle = Oracle(out);
    ASSERT_TRUE(oracle);
    EXPECT_NEAR(oracle->integrated, -20, 0.5);
}

TEST(LoudnessLine, GainsAndReportsReadBackAsWritten)
{
    // Each gain is written as five numbers, the gain itself and the source's four figures. The
    // values compared below are exact in binary and have at most two decimals.
    const std::vector<TrackGain> gains = {{-3.25, {-20.75, 4.5, -6.1, -30.75}},
                                          {12, {-26, 0, -38.5, -36}}};
    std::vector<TrackGain> read;
    ASSERT_TRUE(kestrum::ParseTrackGains(kestrum::FormatTrackGains(gains), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_DOUBLE_EQ(read[0].gainDb, -3.25);
    EXPECT_DOUBLE_EQ(read[1].source.truePeak, -38.5);
    const auto report =
        kestrum::ParseLoudnessReport(kestrum::FormatLoudnessReport(2, {-20.75, 4.5, -6.1, -30.75}));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->first, 2);
    EXPECT_DOUBLE_EQ(report->second.range, 4.5);
    // Refused are an empty text, too few or too many numbers, a letter in place of a number, a
    // trailing comma and a comma inside the first number.
    for (const char* bad : {"", "1/2/3/4", "1/2/3/4/5/6", "1/2/3/4/x", "1/2/3/4/5,", "1,5/2/3/4/5"})
        EXPECT_FALSE(kestrum::ParseTrackGains(bad, read)) << bad;
    // A report that breaks off after its first figure must be refused, not returned partly filled.
    EXPECT_FALSE(kestrum::ParseLoudnessReport("Loudness of audio track 1: I=-20.00"));
}

TEST_F(Loudness, ABadGainIsRefusedNamingTheOption)
{
    const std::string clip = Clip("quiet.flac", kQuiet);
    // The first gives two numbers where a gain has five. The input is a valid clip, so the refusal
    // comes from the option.
    for (const char* options : {"-loudness -3/-20", "-truepeak 2"}) {
        const EngineEntry::Run run =
            s_engine->Convert(" encoder -i " + QuotePath(clip) + " " + options + " -y " +
                              QuotePath(dir.File("x.flac")));
        EXPECT_NE(run.result, 0);
        ASSERT_FALSE(run.messages.empty());
        // The text up to the first blank is the option's name: "-loudness -3/-20" gives
        // "-loudness", which the message must contain.
        EXPECT_NE(
            run.messages[0].find(std::string(options).substr(0, std::string(options).find(' '))),
            std::string::npos)
            << run.messages[0];
    }
}

}  // namespace
}  // namespace pellumar
