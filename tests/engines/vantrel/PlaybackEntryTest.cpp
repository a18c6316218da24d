// The playback engine through its C entry, as the program drives it: clips play without a
// window or sound device ("-vo null"); controls come from a second thread or from inside the
// event callback.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "engines/vantrel/PlayerEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::Controller;
using test::PlayerEntry;
using test::PlayerLine;
using Event = PlayerEntry::Event;

std::string Clip(int width, int height, double seconds)
{
    test::ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = seconds;
    return test::CachedClip("vantrel-" + std::to_string(width) + "x" + std::to_string(height) +
                                "-" + std::to_string(static_cast<int>(seconds * 1000)) + ".mp4",
                            spec);
}

// Clips that must still play when the test acts on them last a minute: the test stops them
// once it is done, and no machine is so slow that they end first.
constexpr double kLongSeconds = 60.0;

// Events of a run that started: started first, stopped last, each once, all on the thread
// that played.
void ExpectFramed(const PlayerEntry::Run& run)
{
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front().code, VANTREL_EVENT_STARTED);
    EXPECT_EQ(run.events.back().code, VANTREL_EVENT_STOPPED);
    EXPECT_EQ(run.Count(VANTREL_EVENT_STARTED), 1);
    EXPECT_EQ(run.Count(VANTREL_EVENT_STOPPED), 1);
    for (const Event& event : run.events)
        EXPECT_EQ(event.thread, std::this_thread::get_id());
}

TEST(PlaybackEntry, IdentifiesAndChecksItsRecords)
{
    PlayerEntry entry;
    ASSERT_TRUE(entry.Loaded());
    VantrelInfoRecord info{};
    info.size = sizeof info;
    ASSERT_EQ(entry.Call(VANTREL_IDENTIFY, &info, 1), 0);
    EXPECT_EQ(info.kind, VANTREL_KIND_PLAYBACK);

    VantrelInfoRecord shortInfo{};
    shortInfo.size = 44;
    EXPECT_NE(entry.Call(VANTREL_IDENTIFY, &shortInfo, 1), 0);
    VantrelInitRecord init{};
    init.size = 76;
    EXPECT_NE(entry.Call(VANTREL_INITIALISE, &init, 0), 0);
    EXPECT_NE(entry.Call(999, nullptr, 0), 0);
    EXPECT_NE(entry.Call(VANTREL_PLAY, nullptr, 0), 0);
    EXPECT_NE(entry.Call(VANTREL_SEEK, nullptr, VANTREL_SEEK_ABSOLUTE), 0);
}

TEST(PlaybackEntry, ControlsWithoutPlaybackFailButStopIsHarmless)
{
    PlayerEntry entry;
    double duration = -1;
    int32_t volume = -1;
    EXPECT_EQ(entry.Stop(), 0);
    EXPECT_NE(entry.Seek(1.0, VANTREL_SEEK_ABSOLUTE), 0);
    EXPECT_NE(entry.Pause(1), 0);
    EXPECT_NE(entry.GetDuration(duration), 0);
    EXPECT_NE(entry.GetInt(VANTREL_PROPERTY_VOLUME, volume), 0);
    EXPECT_NE(entry.Set(VANTREL_PROPERTY_VOLUME, 50), 0);
}

// A whole clip: the properties read from inside the started event, positions in between.
TEST(PlaybackEntry, PlaysAClipWithEventsInOrder)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    double duration = 0;
    int32_t width = 0, height = 0, shownWidth = 0, shownHeight = 0;
    float aspect = 0;
    int reads = -1;
    const PlayerEntry::Run run = entry.Play(PlayerLine(clip), [&](const Event& event) {
        if (event.code != VANTREL_EVENT_STARTED)
            return;
        reads = entry.GetDuration(duration) |
                entry.GetPair(VANTREL_PROPERTY_VIDEO_SIZE, width, height) |
                entry.GetAspect(aspect) |
                entry.GetPair(VANTREL_PROPERTY_OUTPUT_SIZE, shownWidth, shownHeight);
    });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_EQ(reads, 0);
    EXPECT_NEAR(duration, 2.0, 0.1);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_NEAR(aspect, 4.0 / 3.0, 0.01);
    EXPECT_EQ(shownWidth, 320);
    EXPECT_EQ(shownHeight, 240);

    const std::vector<double> positions = run.Positions();
    ASSERT_GE(positions.size(), 5u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LT(positions.front(), 0.5);
    EXPECT_GT(positions.back(), 1.5);
    EXPECT_LE(positions.back(), 2.1);
    EXPECT_EQ(run.Count(VANTREL_EVENT_PAUSE), 0);
}

// The video size (3002) is the decoded picture's, before the crop; the picture shown (3004)
// is the cropped rectangle.
TEST(PlaybackEntry, CropShowsTheRectangleAndReportsTheSourceSize)
{
    const std::string clip = Clip(640, 480, kLongSeconds);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    int32_t width = 0, height = 0, shownWidth = 0, shownHeight = 0;
    float aspect = 0;
    const PlayerEntry::Run run =
        entry.Play(PlayerLine(clip, "-vf crop=580:420:10:20"), [&](const Event& event) {
            if (event.code != VANTREL_EVENT_STARTED)
                return;
            entry.GetPair(VANTREL_PROPERTY_VIDEO_SIZE, width, height);
            entry.GetPair(VANTREL_PROPERTY_OUTPUT_SIZE, shownWidth, shownHeight);
            entry.GetAspect(aspect);
            entry.Stop();
        });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_NEAR(aspect, 4.0 / 3.0, 0.01);
    EXPECT_EQ(shownWidth, 580);
    EXPECT_EQ(shownHeight, 420);
}

TEST(PlaybackEntry, StartAndLengthLimitThePlayedPart)
{
    const std::string clip = Clip(160, 120, 4.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    const PlayerEntry::Run run =
        entry.Play(PlayerLine(clip, "-ss 00:00:01.000 -endpos 00:00:01.000"));
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    const std::vector<double> positions = run.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_GE(positions.front(), 0.95);
    EXPECT_GT(positions.back(), 1.5);
    EXPECT_LE(positions.back(), 2.1);
}

// Seeks of each type, sent from another thread once playback has started.
TEST(PlaybackEntry, SeeksFromAnotherThread)
{
    const std::string clip = Clip(160, 120, 10.0);
    ASSERT_FALSE(clip.empty());
    const struct {
        int type;
        double value;
    } rows[] = {
        {VANTREL_SEEK_ABSOLUTE, 8.0}, {VANTREL_SEEK_PERCENT, 80.0}, {VANTREL_SEEK_RELATIVE, 8.0}};
    PlayerEntry entry;
    for (const auto& row : rows) {
        std::atomic<int> seek{-1};
        std::atomic<int> badType{0};
        Controller controller;
        const PlayerEntry::Run run = entry.Play(PlayerLine(clip), [&](const Event& event) {
            if (event.code == VANTREL_EVENT_STARTED) {
                controller.Post([&] {
                    badType = entry.Seek(1.0, 7);
                    seek = entry.Seek(row.value, row.type);
                });
            }
        });
        ASSERT_EQ(run.result, 0) << row.type;
        ExpectFramed(run);
        EXPECT_EQ(seek, 0) << row.type;
        EXPECT_NE(badType, 0);
        const std::vector<double> positions = run.Positions();
        ASSERT_FALSE(positions.empty());
        // It jumped: no position between 5 and 7.9 s, and it played on to the end.
        EXPECT_TRUE(std::none_of(positions.begin(), positions.end(), [](double p) {
            return p > 5.0 && p < 7.9;
        })) << row.type;
        EXPECT_GT(positions.back(), 9.5) << row.type;
    }
}

// Paused, resumed, then stopped, each once the engine has reported the step before.
TEST(PlaybackEntry, PausesAndResumesFromAnotherThread)
{
    const std::string clip = Clip(160, 120, kLongSeconds);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    std::atomic<int> pause{-1}, resume{-1};
    Controller controller;
    const PlayerEntry::Run run = entry.Play(PlayerLine(clip), [&](const Event& event) {
        if (event.code == VANTREL_EVENT_STARTED)
            controller.Post([&] { pause = entry.Pause(1); });
        if (event.code == VANTREL_EVENT_PAUSE && event.value != 0)
            controller.Post([&] { resume = entry.Pause(0); });
        if (event.code == VANTREL_EVENT_PAUSE && event.value == 0)
            controller.Post([&] { entry.Stop(); });
    });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_EQ(pause, 0);
    EXPECT_EQ(resume, 0);
    std::vector<intptr_t> states;
    for (const Event& event : run.events) {
        if (event.code == VANTREL_EVENT_PAUSE)
            states.push_back(event.value);
    }
    EXPECT_EQ(states, (std::vector<intptr_t>{1, 0}));
}

TEST(PlaybackEntry, StopFromAnotherThreadEndsThePlay)
{
    const std::string clip = Clip(160, 120, 10.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    std::atomic<int> stop{-1};
    Controller controller;
    bool posted = false;
    const PlayerEntry::Run run = entry.Play(PlayerLine(clip), [&](const Event& event) {
        if (event.code == VANTREL_EVENT_POSITION && !posted) {
            posted = true;
            controller.Post([&] { stop = entry.Stop(); });
        }
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(stop, 0);
    ExpectFramed(run);
    const std::vector<double> positions = run.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_LT(positions.back(), 9.0);
}

// With -idle the play command outlasts the file and ends only on stop. The controls reach
// only a play command that has not returned, so a command and a query answered from another
// thread after the stopped event show it still waiting; it returns only after the stop.
TEST(PlaybackEntry, IdleWaitsForStopAfterTheEnd)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    std::atomic<int> command{-1}, query{-1}, volume{-1};
    std::atomic<bool> stopSent{false};
    Controller controller;
    const PlayerEntry::Run run =
        entry.Play(PlayerLine(clip, "-idle -endpos 00:00:00.200"), [&](const Event& event) {
            if (event.code != VANTREL_EVENT_STOPPED)
                return;
            controller.Post([&] {
                command = entry.Set(VANTREL_PROPERTY_VOLUME, 37);
                int32_t value = -1;
                query = entry.GetInt(VANTREL_PROPERTY_VOLUME, value);
                volume = value;
                stopSent = true;
                entry.Stop();
            });
        });
    const bool stoppedFirst = stopSent.load();
    EXPECT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(query, 0);
    EXPECT_EQ(volume, 37);
    EXPECT_TRUE(stoppedFirst);
}

TEST(PlaybackEntry, VolumeAndMuteFromInsideTheCallback)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    std::vector<int32_t> seen;  // volume, mute after each step
    std::vector<int> results;
    int unknown = 0;
    const auto note = [&] {
        int32_t volume = -1, mute = -1;
        results.push_back(entry.GetInt(VANTREL_PROPERTY_VOLUME, volume));
        results.push_back(entry.GetInt(VANTREL_PROPERTY_MUTE, mute));
        seen.insert(seen.end(), {volume, mute});
    };
    const PlayerEntry::Run run =
        entry.Play(PlayerLine(clip, "-endpos 00:00:00.300"), [&](const Event& event) {
            if (event.code != VANTREL_EVENT_STARTED)
                return;
            results.push_back(entry.Set(VANTREL_PROPERTY_VOLUME, 30));
            note();
            results.push_back(entry.Set(VANTREL_PROPERTY_MUTE, 1));
            note();
            // The program unmutes by sending its volume again.
            results.push_back(entry.Set(VANTREL_PROPERTY_VOLUME, 150));
            note();
            results.push_back(entry.Set(VANTREL_PROPERTY_VOLUME, -5));
            note();
            results.push_back(entry.Set(VANTREL_PROPERTY_MUTE, 1));
            results.push_back(entry.Set(VANTREL_PROPERTY_MUTE, 0));
            note();
            unknown = entry.Set(4711, 1);
        });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](int r) { return r == 0; }));
    EXPECT_NE(unknown, 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{30, 0, 30, 1, 100, 0, 0, 0, 0, 0}));
}

// The replacement audio plays instead of the file's own: a 1 s clip with a 3 s replacement
// plays on past its own end.
TEST(PlaybackEntry, ReplacementAudioPlaysInsteadOfTheFilesOwn)
{
    const std::string clip = Clip(160, 120, 1.0);
    test::ClipSpec toneSpec;
    toneSpec.video = false;
    toneSpec.seconds = 3.0;
    toneSpec.audioCodec = "pcm_s16le";
    const std::string tone = test::CachedClip("vantrel-tone-3000.wav", toneSpec);
    ASSERT_FALSE(clip.empty());
    ASSERT_FALSE(tone.empty());
    test::TempDir dir;
    // A name with blanks and a dash, passed without quotes.
    const std::string replacement = dir.File("Artist - Tone .wav");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(tone), QString::fromStdString(replacement)));

    PlayerEntry entry;
    double duration = 0;
    const PlayerEntry::Run run =
        entry.Play(PlayerLine(clip, "-audiofile " + replacement), [&](const Event& event) {
            if (event.code == VANTREL_EVENT_STARTED)
                entry.GetDuration(duration);
        });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_NEAR(duration, 1.0, 0.1);
    const std::vector<double> positions = run.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_GT(positions.back(), 2.0);

    const PlayerEntry::Run missing =
        entry.Play(PlayerLine(clip, "-audiofile " + dir.File("none.wav")));
    EXPECT_EQ(missing.result, VANTREL_ERROR_FILE);
    EXPECT_TRUE(missing.events.empty());
}

// Names with blanks, quotes and letters beyond ASCII play as they are.
TEST(PlaybackEntry, PlaysAFileWithAnAwkwardName)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    test::TempDir dir;
    const std::string path = dir.File("clip \"\xC3\xA4\" b \xE2\x80\x93 \xE6\x97\xA5.mp4");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(clip), QString::fromStdString(path)));
    PlayerEntry entry;
    const PlayerEntry::Run run = entry.Play(PlayerLine(path, "-endpos 00:00:00.200"));
    EXPECT_EQ(run.result, 0);
    ExpectFramed(run);
}

// What cannot be played fails without a started event.
TEST(PlaybackEntry, FailuresBeforePlayback)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    test::TempDir dir;
    const std::string text = dir.Write("notes.mp4", "not a clip at all\n");
    const struct {
        std::string line;
        int result;
    } rows[] = {
        {PlayerLine(dir.File("missing.mp4")), VANTREL_ERROR_FILE},
        {PlayerLine(dir.Path()), VANTREL_ERROR_FILE},
        {PlayerLine(text), VANTREL_ERROR_PLAYBACK},
        {PlayerLine(clip, "-fullscreen"), VANTREL_ERROR_COMMAND_LINE},
        {PlayerLine(clip, "-vf scale=10:10"), VANTREL_ERROR_COMMAND_LINE},
        {" player -vo null -colorkey 0x100010", VANTREL_ERROR_COMMAND_LINE},
    };
    PlayerEntry entry;
    for (const auto& row : rows) {
        const PlayerEntry::Run run = entry.Play(row.line);
        EXPECT_EQ(run.result, row.result) << row.line;
        EXPECT_EQ(run.Count(VANTREL_EVENT_STARTED), 0) << row.line;
    }
}

TEST(PlaybackEntry, OnePlaybackAtATime)
{
    const std::string clip = Clip(320, 240, 2.0);
    ASSERT_FALSE(clip.empty());
    PlayerEntry entry;
    int second = 0;
    const std::string line = PlayerLine(clip, "-endpos 00:00:00.200");
    const PlayerEntry::Run run = entry.Play(line, [&](const Event& event) {
        if (event.code == VANTREL_EVENT_STARTED)
            second = entry.Call(VANTREL_PLAY, const_cast<char*>(line.c_str()), 0);
    });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(second, VANTREL_ERROR_BUSY);
    // Once it has ended the next one plays.
    EXPECT_EQ(entry.Play(line).result, 0);
}

// A clip whose picture grows halfway reports the change, and 3002 gives the new size. Each
// half lasts half a minute, so the first size is still shown when the start is handled; the
// playback then seeks into the second half and is stopped once the change is reported.
TEST(PlaybackEntry, ReportsAVideoSizeChange)
{
    constexpr int kHalfSeconds = 30;
    test::TempDir dir;
    std::string joined = dir.File("joined.ts");
    int offset = 0;
    for (const char* size : {"160x120", "320x240"}) {
        const std::string part = dir.File(std::string(size) + ".ts");
        // The second half's times go on from the first's: the joined file seeks by time.
        ASSERT_EQ(
            test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                        std::string("testsrc2=size=") + size +
                                            ":rate=25:duration=" + std::to_string(kHalfSeconds),
                                        "-c:v", "mpeg2video", "-output_ts_offset",
                                        std::to_string(offset), part}),
            0);
        offset += kHalfSeconds;
        std::ifstream in(part, std::ios::binary);
        std::ofstream out(joined, std::ios::binary | std::ios::app);
        out << in.rdbuf();
    }
    PlayerEntry entry;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    const auto note = [&] {
        int32_t width = 0, height = 0;
        entry.GetPair(VANTREL_PROPERTY_VIDEO_SIZE, width, height);
        sizes.emplace_back(width, height);
    };
    int seek = -1;
    const PlayerEntry::Run run = entry.Play(PlayerLine(joined), [&](const Event& event) {
        if (event.code == VANTREL_EVENT_STARTED) {
            note();
            seek = entry.Seek(kHalfSeconds + 1.0, VANTREL_SEEK_ABSOLUTE);
        }
        if (event.code == VANTREL_EVENT_VIDEO_SIZE) {
            note();
            entry.Stop();
        }
    });
    ASSERT_EQ(run.result, 0);
    ExpectFramed(run);
    EXPECT_EQ(seek, 0);
    ASSERT_GE(run.Count(VANTREL_EVENT_VIDEO_SIZE), 1);
    EXPECT_EQ(sizes.front(), std::make_pair(160, 120));
    EXPECT_EQ(sizes.back(), std::make_pair(320, 240));
}

}  // namespace
}  // namespace pellumar
