#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/MediaQueries.h"
#include "core/engine/ProgressSink.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::ClipSpec;
using test::MakeClip;
using test::Probe;
using test::ProbedFile;
using test::TempDir;

const std::string kProgramDir = PELLUMAR_PROGRAM_DIR;

// Records everything a run reports, and the threads it reports on.
class RecordingSink : public ProgressSink {
public:
    void Started() override
    {
        Note();
        ++started;
    }
    void Ended() override
    {
        Note();
        ++ended;
    }
    void Total(std::int64_t milliseconds) override
    {
        Note();
        totals.push_back(milliseconds);
    }
    void Position(std::int64_t milliseconds) override
    {
        Note();
        positions.push_back(milliseconds);
    }
    void Text(TextKind kind, const std::string& text) override
    {
        Note();
        (kind == TextKind::Status ? statuses : messages).push_back(text);
    }
    bool CancelRequested() override
    {
        Note();
        ++cancelQueries;
        return cancel;
    }

    bool cancel = false;
    int started = 0;
    int ended = 0;
    int cancelQueries = 0;
    std::vector<std::int64_t> totals;
    std::vector<std::int64_t> positions;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<std::thread::id> threads;

private:
    void Note() { threads.push_back(std::this_thread::get_id()); }
};

// A test-pattern clip of `seconds` with `audioStreams` tones.
ClipSpec Seconds(double seconds, int audioStreams = 1)
{
    ClipSpec spec;
    spec.seconds = seconds;
    spec.audioStreams = audioStreams;
    return spec;
}

EngineOptions Job(const std::string& input, const std::string& output)
{
    EngineOptions options;
    options.inputPath = input;
    options.outputPath = output;
    options.videoCodec = "mpeg4";
    options.audioCodec = "aac";
    return options;
}

class ConversionEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_engine.Load(kProgramDir, error)) << error;
    }

    ConversionEngine m_engine;
    TempDir m_dir;
};

// First in this file: the case needs a process that holds no copy of the engine yet, since the
// loader's search by bare name also finds libraries that are already loaded. CTest runs every
// test in a process of its own.
TEST(ConversionEngineLoad, AMissingLibraryFailsWithTheLoadersText)
{
    if (void* resident = dlopen("libKestrum1.so", RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(resident);
        GTEST_SKIP() << "this process has loaded the engine already";
    }
    ConversionEngine engine;
    std::string error;
    EXPECT_FALSE(engine.Load("/nonexistent/pellumar", error));
    EXPECT_NE(error.find("libKestrum1.so"), std::string::npos) << error;
    EXPECT_FALSE(engine.IsLoaded());
}

TEST(ConversionEngineLoad, LoadsFromTheProgramFolderAndUnloads)
{
    ConversionEngine engine;
    EXPECT_FALSE(engine.IsLoaded());
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(engine.IsLoaded());
    EXPECT_TRUE(engine.IsReentrant());
    EXPECT_EQ(engine.LibraryPath(), kProgramDir + "/libKestrum1.so");

    // A second load replaces the first.
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    EXPECT_TRUE(engine.IsLoaded());

    engine.Unload();
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.LibraryPath(), "");
    engine.Unload();  // twice is harmless
}

TEST(ConversionEngineLoad, FailuresLeaveNothingLoadedAndSayWhy)
{
    TempDir notElf;
    notElf.Write("libKestrum1.so", "not a shared library\n");
    const struct {
        std::string folder;
        std::string errorPart;
    } cases[] = {
        // A file of that name that is no library: the loader's own text.
        {notElf.Path(), "libKestrum1.so"},
        // A library of that name without the entry.
        {PELLUMAR_NO_ENTRY_DIR, "\"Kestrum\" entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ConversionEngine engine;
        std::string error;
        ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
        EXPECT_FALSE(engine.Load(c.folder, error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_FALSE(engine.IsLoaded());
        EXPECT_EQ(engine.Call(KESTRUM_IDENTIFY, nullptr, 0), -1);
    }
}

// An engine that fails to initialise is closed before it is freed, as the playback binding
// does. The test holds the fixture loaded itself, so its counters outlive the binding's dlclose.
TEST(ConversionEngineLoad, AnEngineThatFailsToInitialiseIsClosed)
{
    const std::string path = std::string(PELLUMAR_INIT_FAILS_DIR) + "/libKestrum1.so";
    void* fixture = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fixture, nullptr) << dlerror();
    const auto initialisations =
        reinterpret_cast<int (*)()>(dlsym(fixture, "FixtureInitialisations"));
    const auto closes = reinterpret_cast<int (*)()>(dlsym(fixture, "FixtureCloses"));
    ASSERT_NE(initialisations, nullptr);
    ASSERT_NE(closes, nullptr);

    ConversionEngine engine;
    std::string error;
    EXPECT_FALSE(engine.Load(PELLUMAR_INIT_FAILS_DIR, error));
    EXPECT_NE(error.find("failed to initialise"), std::string::npos) << error;
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(initialisations(), 1);
    EXPECT_EQ(closes(), 1);
    engine.Unload();  // nothing loaded: nothing more is closed
    EXPECT_EQ(closes(), 1);
    dlclose(fixture);
}

TEST(ConversionEngineLoad, EveryCallFailsWhenNothingIsLoaded)
{
    TempDir dir;
    const std::string clip = dir.File("clip.mp4");
    ASSERT_TRUE(MakeClip(clip, Seconds(1.0)));

    ConversionEngine engine;
    KestrumInfoRecord info{};
    info.size = sizeof(info);
    EXPECT_EQ(engine.Call(KESTRUM_IDENTIFY, &info, 1), -1);
    EXPECT_EQ(info.kind, 0);
    for (int code : {KESTRUM_INITIALISE, KESTRUM_CLOSE, KESTRUM_CONVERT, KESTRUM_RECOGNISE,
                     KESTRUM_MEDIA_INFO, KESTRUM_DETECT_BORDERS})
        EXPECT_EQ(engine.Call(code, nullptr, 0), -1) << code;
    EXPECT_FALSE(engine.Prepare());

    RecordingSink sink;
    EXPECT_EQ(engine.Convert(BuildArgumentLine(Job(clip, dir.File("out.mkv"))), &sink), -1);
    EXPECT_EQ(sink.threads.size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.mkv")));

    MediaInfo media;
    EXPECT_EQ(Inspect(engine, clip, media), -1);
    EXPECT_EQ(Recognise(engine, clip), -1);
    EXPECT_EQ(Snapshot(engine, clip, dir.File("shot.png"), 0), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("shot.png")));
    BorderMargins margins;
    std::string error;
    EXPECT_FALSE(DetectBorders(engine, clip, margins, error));
    EXPECT_NE(error.find("\"" + clip + "\""), std::string::npos) << error;
}

TEST_F(ConversionEngineTest, ConvertReportsTheRunToTheSink)
{
    const std::string clip = m_dir.File("clip.mp4");
    ASSERT_TRUE(MakeClip(clip, Seconds(3.0)));
    const std::string output = m_dir.File("out.mkv");

    RecordingSink sink;
    ASSERT_EQ(m_engine.Convert(BuildArgumentLine(Job(clip, output)), &sink), 0)
        << (sink.messages.empty() ? "" : sink.messages.front());
    EXPECT_EQ(sink.started, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_GT(sink.cancelQueries, 0);

    const ProbedFile in = Probe(clip);
    const ProbedFile out = Probe(output);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(sink.totals.size(), 1u);
    EXPECT_NEAR(sink.totals[0], in.duration * 1000, 50);
    ASSERT_FALSE(sink.positions.empty());
    for (std::size_t i = 1; i < sink.positions.size(); ++i)
        EXPECT_LE(sink.positions[i - 1], sink.positions[i]);
    EXPECT_NEAR(sink.positions.back(), out.duration * 1000, 100);
}

TEST_F(ConversionEngineTest, StatusAndMessageTextsReachTheSinkByKind)
{
    const std::string clip = m_dir.File("clip.mp4");
    ASSERT_TRUE(MakeClip(clip, Seconds(3.0)));

    // A size limit ends the run early with a status line.
    EngineOptions limited = Job(clip, m_dir.File("limited.mkv"));
    limited.sizeLimit = 20000;
    RecordingSink status;
    EXPECT_EQ(m_engine.Convert(BuildArgumentLine(limited), &status), 0);
    EXPECT_EQ(status.statuses, std::vector<std::string>{"The output reached its size limit."});
    EXPECT_TRUE(status.messages.empty());

    // An input that is no media fails with a message for the user.
    const std::string text = m_dir.Write("notes.txt", "not a media file\n");
    RecordingSink message;
    EXPECT_NE(m_engine.Convert(BuildArgumentLine(Job(text, m_dir.File("x.mkv"))), &message), 0);
    ASSERT_EQ(message.messages.size(), 1u);
    EXPECT_FALSE(message.messages[0].empty());
    EXPECT_EQ(message.started, 1);
    EXPECT_EQ(message.ended, 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("x.mkv")));
}

TEST_F(ConversionEngineTest, ASinkThatCancelsStopsTheRunWithoutOutput)
{
    const std::string clip = m_dir.File("clip.mp4");
    ASSERT_TRUE(MakeClip(clip, Seconds(5.0)));
    const std::string output = m_dir.File("out.mkv");

    RecordingSink sink;
    sink.cancel = true;
    EXPECT_NE(m_engine.Convert(BuildArgumentLine(Job(clip, output)), &sink), 0);
    EXPECT_GE(sink.cancelQueries, 1);
    EXPECT_EQ(sink.ended, 1);
    EXPECT_FALSE(std::filesystem::exists(output));
    // Nothing is left behind under another name either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Holds each run in Started until the other run has started too, so that both runs are inside
// the engine at the same time.
class MeetingSink : public RecordingSink {
public:
    MeetingSink(std::mutex& mutex, std::condition_variable& changed, int& arrived)
        : m_mutex(mutex), m_changed(changed), m_arrived(arrived)
    {
    }

    void Started() override
    {
        RecordingSink::Started();
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        met = m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_arrived >= 2; });
    }

    bool met = false;

private:
    std::mutex& m_mutex;
    std::condition_variable& m_changed;
    int& m_arrived;
};

TEST_F(ConversionEngineTest, RunsOnTwoThreadsReportToTheirOwnSinks)
{
    const std::string clips[2] = {m_dir.File("two.mp4"), m_dir.File("four.mp4")};
    ASSERT_TRUE(MakeClip(clips[0], Seconds(2.0)));
    ASSERT_TRUE(MakeClip(clips[1], Seconds(4.0, 0)));

    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    MeetingSink sinks[2] = {{mutex, changed, arrived}, {mutex, changed, arrived}};
    int results[2] = {-2, -2};
    std::thread::id ids[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            ids[i] = std::this_thread::get_id();
            const EngineOptions job = Job(clips[i], m_dir.File("out" + std::to_string(i) + ".mkv"));
            results[i] = m_engine.Convert(BuildArgumentLine(job), &sinks[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(clips[i]);
        const MeetingSink& sink = sinks[i];
        EXPECT_EQ(results[i], 0);
        EXPECT_TRUE(sink.met);
        EXPECT_EQ(sink.started, 1);
        EXPECT_EQ(sink.ended, 1);
        ASSERT_EQ(sink.totals.size(), 1u);
        EXPECT_NEAR(sink.totals[0], Probe(clips[i]).duration * 1000, 50);
        for (const std::thread::id& id : sink.threads)
            EXPECT_EQ(id, ids[i]);
    }
}

}  // namespace
}  // namespace pellumar
