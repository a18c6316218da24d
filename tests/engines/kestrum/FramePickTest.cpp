// Which source frames a conversion keeps when it changes the frame rate, and which one a
// snapshot shows, against the ffmpeg program given the same options: in a container of
// constant rate (QuickTime) and in two that keep each frame's time (Matroska, AVI). Every frame
// of the clips differs from the others; both outputs are lossless (FFV1), so each of their
// frames decodes to exactly one source frame and is named by its number. The snapshot is
// matched by PSNR against every frame of its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

// A 160x120 test pattern at `rate`, H.264 with B-frames as cameras and encoders write it, with
// a sound track or without one.
std::string Clip(const std::string& rate, bool sound, double seconds = 3.0)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.rate = rate;
    spec.seconds = seconds;
    spec.audioStreams = sound ? 1 : 0;
    spec.videoCodec = "libx264";
    std::string name = "framepick-" + rate + (sound ? "-sound-" : "-") +
                       std::to_string(static_cast<int>(seconds * 1000)) + "ms.mp4";
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return test::CachedClip(name, spec);
}

// The MD5 of every decoded picture of the first video stream, in order, as the ffmpeg program
// decodes it, none dropped or repeated.
std::vector<std::string> PictureHashes(const std::string& path)
{
    std::string out;
    if (test::RunProgram("ffmpeg",
                         {"-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
                          "-f", "framemd5", "-"},
                         &out) != 0)
        return {};
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t comma = line.rfind(',');
        std::string hash = line.substr(comma + 1);
        hash.erase(0, hash.find_first_not_of(' '));
        hashes.push_back(hash);
    }
    return hashes;
}

// Each picture of `path` by the number of the source frame it is (-1: none of them).
std::vector<int> SourceFrames(const std::string& path, const std::string& source)
{
    std::map<std::string, int> numbers;
    const std::vector<std::string> own = PictureHashes(source);
    for (std::size_t i = 0; i < own.size(); ++i)
        numbers.emplace(own[i], static_cast<int>(i));
    std::vector<int> frames;
    for (const std::string& hash : PictureHashes(path)) {
        const auto found = numbers.find(hash);
        frames.push_back(found == numbers.end() ? -1 : found->second);
    }
    return frames;
}

// "1.310" from 1310 ms.
std::string Seconds(int ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
    return text;
}

// The PSNR (dB, RGB average) of `picture` against every frame of `source`, in frame order.
std::vector<double> PsnrAgainstEveryFrame(const std::string& source, const std::string& picture)
{
    std::string out;
    if (test::RunProgram("ffmpeg",
                         {"-v", "error", "-i", source, "-loop", "1", "-i", picture, "-lavfi",
                          "[0:v]format=rgb24[frame];[1:v]format=rgb24[still];[frame][still]"
                          "psnr=shortest=1:stats_file=-",
                          "-an", "-f", "null", "-"},
                         &out) != 0)
        return {};
    std::vector<double> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("psnr_avg:");
        if (at != std::string::npos)
            values.push_back(std::strtod(line.c_str() + at + 9, nullptr));
    }
    return values;
}

// The frame number with the highest PSNR, and that PSNR.
std::pair<int, double> BestMatch(const std::vector<double>& psnr)
{
    std::pair<int, double> best{-1, -1.0};
    for (std::size_t i = 0; i < psnr.size(); ++i) {
        if (psnr[i] > best.second)
            best = {static_cast<int>(i), psnr[i]};
    }
    return best;
}

class FramePick : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    static EngineEntry* s_engine;
    test::TempDir dir;
};

EngineEntry* FramePick::s_engine = nullptr;

struct RateCase {
    const char* name;
    const char* sourceRate;
    bool sound;
    int startMs;
    int durationMs;
    int rateNum;
    int rateDen;
};

struct Container {
    const char* format;     // as the engine's line and the ffmpeg program name it
    const char* extension;  // of the output file
};

// Constant rate, and two that keep each frame's time (AVI by its gaps).
const Container kContainers[] = {{"mov", "mov"}, {"matroska", "mkv"}, {"avi", "avi"}};

void PrintTo(const RateCase& row, std::ostream* out)
{
    *out << row.name;
}

void PrintTo(const Container& container, std::ostream* out)
{
    *out << container.format;
}

// Dropping, repeating, an NTSC rate kept, with a range from a frame's start and from between
// two frames; and a clip with a picture only, where a first frame that comes late starts a
// constant-rate output late instead of being repeated.
const RateCase kRateCases[] = {
    {"ThirtyToTwentyFive", "30", true, 0, 0, 25, 1},
    {"ThirtyToTwentyFiveFromBetweenFrames", "30", true, 1310, 1500, 25, 1},
    {"TwentyFiveToFifteen", "25", true, 500, 2000, 15, 1},
    {"FilmToThirty", "24000/1001", true, 0, 0, 30, 1},
    {"FilmToThirtyFromBetweenFrames", "24000/1001", true, 1010, 1000, 30, 1},
    {"TenToTwentyFiveRepeats", "10", true, 0, 0, 25, 1},
    {"TenToTwentyFiveFromBetweenFrames", "10", true, 1050, 1000, 25, 1},
    {"PictureOnlyTenToTwentyFiveFromBetweenFrames", "10", false, 1050, 1000, 25, 1},
    {"NtscKept", "30000/1001", true, 700, 1500, 30000, 1001},
    {"TwentyFiveToOne", "25", true, 0, 0, 1, 1},
};

class RateChange : public FramePick,
                   public testing::WithParamInterface<std::tuple<RateCase, Container>> {};

TEST_P(RateChange, KeepsTheFramesTheFfmpegProgramKeeps)
{
    const auto& [row, container] = GetParam();
    const std::string source = Clip(row.sourceRate, row.sound);
    ASSERT_FALSE(source.empty());

    EngineOptions options;
    options.inputPath = source;
    options.start = row.startMs;
    options.duration = row.durationMs;
    options.containerFormat = container.format;
    options.videoCodec = "ffv1";
    options.audioDisabled = true;
    options.frameRateNum = row.rateNum;
    options.frameRateDen = row.rateDen;
    options.outputPath = dir.File(std::string("engine.") + container.extension);
    const EngineEntry::Run run = s_engine->Convert(BuildArgumentLine(options));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);

    const std::string reference = dir.File(std::string("program.") + container.extension);
    std::vector<std::string> arguments = {"-v", "error", "-y"};
    if (row.startMs > 0)
        arguments.insert(arguments.end(), {"-ss", Seconds(row.startMs)});
    if (row.durationMs > 0)
        arguments.insert(arguments.end(), {"-t", Seconds(row.durationMs)});
    arguments.insert(arguments.end(),
                     {"-i", source, "-f", container.format, "-r",
                      std::to_string(row.rateNum) + "/" + std::to_string(row.rateDen), "-an",
                      "-c:v", "ffv1", reference});
    ASSERT_EQ(test::RunProgram("ffmpeg", arguments), 0);

    const std::vector<int> expected = SourceFrames(reference, source);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(std::count(expected.begin(), expected.end(), -1), 0)
        << "the reference is not lossless";
    EXPECT_EQ(SourceFrames(options.outputPath, source), expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, RateChange,
                         testing::Combine(testing::ValuesIn(kRateCases),
                                          testing::ValuesIn(kContainers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).extension;
                         });

// The crop dialog's snapshot line: the picture is the source's frame at the start named, the
// one the ffmpeg program writes for the same options, not one later in the second the line
// covers; a clip shorter than that start gives its first frame with the line without a start.
TEST_F(FramePick, SnapshotShowsTheFrameAtItsStart)
{
    struct Row {
        const char* rate;
        double seconds;
        int startMs;
        int frame;
    };
    const Row rows[] = {
        {"25", 3.0, 1000, 25},
        {"30000/1001", 3.0, 1000, 30},
        {"10", 3.0, 1250, 13},
        {"25", 0.6, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.rate) + " fps from " + std::to_string(row.startMs) + " ms");
        const std::string source = Clip(row.rate, true, row.seconds);
        ASSERT_FALSE(source.empty());
        EngineOptions options;
        options.inputPath = source;
        options.start = row.startMs;
        options.duration = 1000;
        options.containerFormat = "image2";
        options.frameRateNum = 1;
        options.frameRateDen = 1;
        options.outputPath = dir.File("~VXsnap.tmp");
        const EngineEntry::Run run = s_engine->Convert(BuildArgumentLine(options));
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);

        const std::string reference = dir.File("program.png");
        std::vector<std::string> arguments = {"-v", "error", "-y"};
        if (row.startMs > 0)
            arguments.insert(arguments.end(), {"-ss", Seconds(row.startMs)});
        arguments.insert(arguments.end(), {"-t", "1", "-i", source, "-f", "image2", "-r", "1/1",
                                           "-frames:v", "1", reference});
        ASSERT_EQ(test::RunProgram("ffmpeg", arguments), 0);

        for (const std::string& picture : {options.outputPath, reference}) {
            const auto [frame, best] = BestMatch(PsnrAgainstEveryFrame(source, picture));
            EXPECT_EQ(frame, row.frame) << picture;
            EXPECT_GT(best, 40.0) << picture;
        }
    }
}

}  // namespace
}  // namespace pellumar
