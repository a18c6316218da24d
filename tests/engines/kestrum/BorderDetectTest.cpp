// The engine's black-border query through its C entry: letterbox, pillarbox, a turned picture,
// no borders, dark scenes among bright ones, the files it refuses, Stop, the time limit and two
// queries at once. The clips are made by the ffmpeg program with bars of known size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BorderMargins.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

struct Answer {
    int result = -1;
    KestrumBorderRecord record{};
};

Answer Detect(const EngineEntry& engine, const std::string& path, int timeLimitMs = 0,
              KestrumProgressFunction progress = nullptr)
{
    Answer answer;
    answer.record.size = sizeof answer.record;
    answer.record.timeLimitMs = timeLimitMs;
    answer.record.progress = progress;
    answer.result = engine.Call(KESTRUM_DETECT_BORDERS, const_cast<char*>(path.c_str()),
                                reinterpret_cast<intptr_t>(&answer.record));
    return answer;
}

// Writes the picture of the lavfi graph `picture` as MPEG-4 in MP4 with a key frame every
// `keyFrameDistance` pictures; a `rotateTag` other than 0 becomes the stream's display matrix
// (FFmpeg 5.1 stores "rotate=90" as a quarter turn counterclockwise, and only when the stream
// is copied).
bool MakeVideo(const std::string& path, const std::string& picture, int rotateTag = 0,
               const std::string& keyFrameDistance = "12")
{
    const std::string plain = rotateTag == 0 ? path : path + ".plain.mp4";
    if (test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                    picture, "-c:v", "mpeg4", "-q:v", "2", "-g", keyFrameDistance,
                                    "-pix_fmt", "yuv420p", plain}) != 0)
        return false;
    return rotateTag == 0 ||
           test::RunProgram("ffmpeg",
                            {"-hide_banner", "-loglevel", "error", "-y", "-i", plain, "-c", "copy",
                             "-metadata:s:v:0", "rotate=" + std::to_string(rotateTag), path}) == 0;
}

// A dark scene: black with a small white square in the middle, 320x200.
std::string DarkScene(double seconds, const std::string& label)
{
    return "color=c=black:s=320x200:r=10:d=" + std::to_string(seconds) +
           ",drawbox=x=150:y=90:w=20:h=20:color=white:t=fill[" + label + "]";
}

struct BorderCase {
    const char* name;
    std::string picture;
    int rotateTag;
    int left, top, right, bottom;  // the truth, in the shown picture
    int width, height;             // the shown picture
};

void PrintTo(const BorderCase& row, std::ostream* out)
{
    *out << row.name;
}

const BorderCase kCases[] = {
    // Unequal bars, neither a multiple of 16 nor rounded to one by the query: 16-pixel rounding
    // would be off by 4 or more.
    {"Letterbox", "testsrc2=s=320x190:r=10:d=2,pad=320:240:0:20", 0, 0, 20, 0, 30, 320, 240},
    {"Pillarbox", "testsrc2=s=250x240:r=10:d=2,pad=320:240:36:0", 0, 36, 0, 34, 0, 320, 240},
    {"NoBorders", "testsrc2=s=320x240:r=10:d=2", 0, 0, 0, 0, 0, 320, 240},
    // Stored bars 10 on top and 30 below; turned a quarter counterclockwise, the top goes left
    // and the bottom right, in a picture 240 wide and 320 high.
    {"TurnedQuarter", "testsrc2=s=320x200:r=10:d=2,pad=320:240:0:10", 90, 10, 0, 30, 0, 240, 320},
    // Dark scenes first and last, bright between: the bright scene's bars win, whatever the
    // dark ones (which alone would say 150, 110, 150, 110) and whichever comes first or last.
    {"DarkScenesAmongBright",
     DarkScene(1, "a") + ";testsrc2=s=320x200:r=10:d=1[b];" + DarkScene(1, "c") +
         ";[a][b][c]concat=n=3,pad=320:240:0:20[out0]",
     0, 0, 20, 0, 20, 320, 240},
};

class BorderDetect : public testing::TestWithParam<BorderCase> {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new EngineEntry;
        s_dir = new test::TempDir;
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_dir;
        s_engine = nullptr;
        s_dir = nullptr;
    }

    static EngineEntry* s_engine;
    static test::TempDir* s_dir;
};

EngineEntry* BorderDetect::s_engine = nullptr;
test::TempDir* BorderDetect::s_dir = nullptr;

TEST_P(BorderDetect, FindsTheBarsWithinTwoPixels)
{
    const BorderCase& row = GetParam();
    const std::string clip = s_dir->File(std::string(row.name) + ".mp4");
    ASSERT_TRUE(MakeVideo(clip, row.picture, row.rotateTag));
    ASSERT_TRUE(s_engine->Loaded());

    const Answer answer = Detect(*s_engine, clip);
    ASSERT_EQ(answer.result, 0) << answer.record.message;
    const KestrumBorderRecord& r = answer.record;
    EXPECT_NEAR(r.left, row.left, 2);
    EXPECT_NEAR(r.top, row.top, 2);
    EXPECT_NEAR(r.right, row.right, 2);
    EXPECT_NEAR(r.bottom, row.bottom, 2);
    // A picture without bars is not cut at all.
    if (row.left + row.top + row.right + row.bottom == 0) {
        EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
    }
    EXPECT_EQ(r.width, row.width);
    EXPECT_EQ(r.height, row.height);
    // Pictures spread over the whole clip, each measured once.
    EXPECT_GE(r.frames, KESTRUM_BORDER_SAMPLES - 2);
    EXPECT_LE(r.frames, KESTRUM_BORDER_SAMPLES);
    EXPECT_STREQ(r.message, "");
}

INSTANTIATE_TEST_SUITE_P(Clips, BorderDetect, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip shorter than the samples are many gives each of its pictures once.
TEST_F(BorderDetect, AShortClipIsMeasuredPictureByPicture)
{
    const std::string clip = s_dir->File("short.mp4");
    ASSERT_TRUE(MakeVideo(clip, "testsrc2=s=320x190:r=10:d=0.5,pad=320:240:0:20"));
    const Answer answer = Detect(*s_engine, clip);
    ASSERT_EQ(answer.result, 0) << answer.record.message;
    EXPECT_NEAR(answer.record.top, 20, 2);
    EXPECT_NEAR(answer.record.bottom, 30, 2);
    EXPECT_GE(answer.record.frames, 1);
    EXPECT_LE(answer.record.frames, 5);
}

// With one key frame only, the pictures are still spread over the clip: the sampler decodes on
// instead of seeking back to the key frame and stopping short of the time again and again.
TEST_F(BorderDetect, KeyFramesFarApartStillGiveSpreadPictures)
{
    const std::string clip = s_dir->File("one-key-frame.mp4");
    ASSERT_TRUE(MakeVideo(clip, "testsrc2=s=160x100:r=25:d=8,pad=160:120:0:10", 0, "1000"));
    const Answer answer = Detect(*s_engine, clip);
    ASSERT_EQ(answer.result, 0) << answer.record.message;
    EXPECT_EQ(answer.record.frames, KESTRUM_BORDER_SAMPLES);
    EXPECT_NEAR(answer.record.top, 10, 2);
    EXPECT_NEAR(answer.record.bottom, 10, 2);
}

// Files without a picture to measure fail with a message that names them; nothing is waited
// for.
TEST_F(BorderDetect, RefusesWhatHasNoVideo)
{
    test::ClipSpec tone;
    tone.video = false;
    tone.seconds = 1;
    const std::string audio = s_dir->File("tone.m4a");
    ASSERT_TRUE(test::MakeClip(audio, tone));
    const struct {
        std::string path;
        std::string says;
    } rows[] = {
        {audio, "has no video"},
        {s_dir->Write("notes.mp4", "not a film\n"), "is not a media file"},
        {s_dir->File("missing.mp4"), "does not exist"},
        {s_dir->Path(), "is not a regular file"},
    };
    for (const auto& row : rows) {
        const Answer answer = Detect(*s_engine, row.path);
        EXPECT_EQ(answer.result, -1) << row.path;
        const std::string message = answer.record.message;
        EXPECT_NE(message.find("\"" + row.path + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(row.says), std::string::npos) << message;
        EXPECT_EQ(
            answer.record.left + answer.record.top + answer.record.right + answer.record.bottom, 0);
    }
    // A record of the wrong size or no path is refused outright.
    KestrumBorderRecord wrong{};
    wrong.size = 560;
    EXPECT_EQ(s_engine->Call(KESTRUM_DETECT_BORDERS, const_cast<char*>(audio.c_str()),
                             reinterpret_cast<intptr_t>(&wrong)),
              -1);
    KestrumBorderRecord right{};
    right.size = sizeof right;
    EXPECT_EQ(s_engine->Call(KESTRUM_DETECT_BORDERS, nullptr, reinterpret_cast<intptr_t>(&right)),
              -1);
}

// What the callbacks below were asked, on this thread.
thread_local int t_cancelQueries = 0;
thread_local int t_otherCodes = 0;

int NeverCancel(int code, int, intptr_t)
{
    ++(code == KESTRUM_PROGRESS_CANCEL ? t_cancelQueries : t_otherCodes);
    return 0;
}

int CancelAtOnce(int code, int value, intptr_t arg)
{
    NeverCancel(code, value, arg);
    return code == KESTRUM_PROGRESS_CANCEL ? 1 : 0;
}

// Never cancels, but its first answer takes longer than the time limit below.
int SlowFirstAnswer(int code, int value, intptr_t arg)
{
    if (code == KESTRUM_PROGRESS_CANCEL && t_cancelQueries == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    return NeverCancel(code, value, arg);
}

TEST_F(BorderDetect, StopsWhenAskedAndAtTheTimeLimit)
{
    const std::string clip = s_dir->File("stop.mp4");
    ASSERT_TRUE(MakeVideo(clip, "testsrc2=s=320x190:r=10:d=2,pad=320:240:0:20"));

    // The callback is asked whether to stop, and nothing else.
    t_cancelQueries = t_otherCodes = 0;
    Answer answer = Detect(*s_engine, clip, 0, &NeverCancel);
    EXPECT_EQ(answer.result, 0) << answer.record.message;
    EXPECT_GE(t_cancelQueries, 1);
    EXPECT_EQ(t_otherCodes, 0);

    t_cancelQueries = t_otherCodes = 0;
    answer = Detect(*s_engine, clip, 0, &CancelAtOnce);
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(t_cancelQueries, 1);
    EXPECT_EQ(std::string(answer.record.message),
              "Looking for black borders in \"" + clip + "\" was stopped.");
    EXPECT_LT(answer.record.frames, KESTRUM_BORDER_SAMPLES);
    EXPECT_EQ(answer.record.top, 0);

    // The time runs out while the first answer is awaited: the query gives up instead of
    // answering from what it has.
    t_cancelQueries = t_otherCodes = 0;
    answer = Detect(*s_engine, clip, 50, &SlowFirstAnswer);
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(std::string(answer.record.message), "Looking for black borders in \"" + clip +
                                                      "\" took longer than 50 ms; it was "
                                                      "given up.");
    EXPECT_LT(answer.record.frames, KESTRUM_BORDER_SAMPLES);
    EXPECT_EQ(answer.record.top, 0);
}

// The query keeps its state to itself: two at once on two threads each get their own answer.
TEST_F(BorderDetect, TwoQueriesAtOnce)
{
    const std::string letterbox = s_dir->File("both-letterbox.mp4");
    const std::string pillarbox = s_dir->File("both-pillarbox.mp4");
    ASSERT_TRUE(MakeVideo(letterbox, "testsrc2=s=320x190:r=10:d=2,pad=320:240:0:20"));
    ASSERT_TRUE(MakeVideo(pillarbox, "testsrc2=s=250x240:r=10:d=2,pad=320:240:36:0"));
    Answer a;
    Answer b;
    std::thread first([&] { a = Detect(*s_engine, letterbox); });
    std::thread second([&] { b = Detect(*s_engine, pillarbox); });
    first.join();
    second.join();
    ASSERT_EQ(a.result, 0) << a.record.message;
    ASSERT_EQ(b.result, 0) << b.record.message;
    EXPECT_NEAR(a.record.top, 20, 2);
    EXPECT_NEAR(a.record.bottom, 30, 2);
    EXPECT_EQ(a.record.left, 0);
    EXPECT_NEAR(b.record.left, 36, 2);
    EXPECT_NEAR(b.record.right, 34, 2);
    EXPECT_EQ(b.record.top, 0);
}

// The times sampled: one in the middle of each equal share of the stream, none outside it.
TEST(BorderSampleTimes, MiddleOfEachShare)
{
    EXPECT_EQ(kestrum::SampleTimes(0, 2000, 4), (std::vector<std::int64_t>{250, 750, 1250, 1750}));
    EXPECT_EQ(kestrum::SampleTimes(100, 10, 2), (std::vector<std::int64_t>{102, 107}));
    EXPECT_TRUE(kestrum::SampleTimes(0, 0, 20).empty());
}

// A black picture says nothing about borders; a span gives the margins around it.
TEST(BorderSampleTimes, MarginsOfASpan)
{
    EXPECT_EQ(kestrum::MarginsOfSpan(320, 240, 0, 20, 319, 209), (kestrum::Margins{0, 20, 0, 30}));
    // What cropdetect reports for a black picture: the bounds crossed.
    EXPECT_FALSE(kestrum::MarginsOfSpan(320, 240, 319, 239, 0, 0).has_value());
}

}  // namespace
}  // namespace pellumar
