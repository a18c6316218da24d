#include "core/player/PlaybackEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

const std::string kProgramDir = PELLUMAR_PROGRAM_DIR;

// Records what a run reports, and can act on the events: read properties back through the
// binding as the player page does, or hand a command to another thread.
class RecordingListener : public PlaybackListener {
public:
    explicit RecordingListener(PlaybackEngine& engine) : m_engine(engine) {}
    ~RecordingListener() override { Join(); }

    int OnStarted() override
    {
        Note("started");
        durationResult = m_engine.Call(VANTREL_GET_PROPERTY,
                                       reinterpret_cast<void*>(intptr_t{VANTREL_PROPERTY_DURATION}),
                                       reinterpret_cast<intptr_t>(&duration));
        if (onStarted)
            onStarted();
        return 0;
    }
    int OnStopped() override
    {
        Note("stopped");
        return 0;
    }
    int OnPauseChanged(int paused) override
    {
        Note(paused != 0 ? "paused" : "resumed");
        return 0;
    }
    int OnPosition(double seconds) override
    {
        if (positions.empty() && onFirstPosition)
            onFirstPosition();
        positions.push_back(seconds);
        threads.push_back(std::this_thread::get_id());
        return 0;
    }
    int OnVideoSizeChanged() override
    {
        Note("size");
        return 0;
    }

    // Runs `work` on another thread (joined by Join, or when the listener goes).
    void OnOtherThread(std::function<void()> work) { m_other = std::thread(std::move(work)); }
    void Join()
    {
        if (m_other.joinable())
            m_other.join();
    }

    std::vector<std::string> events;  // without positions
    std::vector<double> positions;
    std::vector<std::thread::id> threads;
    double duration = 0;
    int durationResult = -1;
    std::function<void()> onStarted;
    std::function<void()> onFirstPosition;

private:
    void Note(const char* event)
    {
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }

    PlaybackEngine& m_engine;
    std::thread m_other;
};

std::string Clip(double seconds)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = seconds;
    return test::CachedClip(
        "vantrel-160x120-" + std::to_string(static_cast<int>(seconds * 1000)) + ".mp4", spec);
}

PlayerOptions Headless(const std::string& file, std::int32_t lengthMs = -1)
{
    PlayerOptions options;
    options.file = file;
    options.videoOutput = "null";
    options.end = lengthMs;
    return options;
}

TEST(PlaybackEngine, UnloadedBindingFailsEveryCall)
{
    PlaybackEngine engine;
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Call(VANTREL_STOP, nullptr, 0), -1);
    EXPECT_EQ(engine.Run(Headless("/nowhere.mp4"), nullptr), -1);

    std::string error;
    test::TempDir empty;
    EXPECT_FALSE(engine.Load(empty.Path(), error));
    EXPECT_NE(error.find(PlaybackEngine::kLibraryName), std::string::npos) << error;
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Call(VANTREL_STOP, nullptr, 0), -1);
}

TEST(PlaybackEngine, LoadsFromTheProgramFolder)
{
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    EXPECT_EQ(engine.LibraryPath(), kProgramDir + "/libVantrel2.so");
    EXPECT_EQ(engine.Call(VANTREL_STOP, nullptr, 0), 0);
    engine.Unload();
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Call(VANTREL_STOP, nullptr, 0), -1);
}

TEST(PlaybackEngine, RunForwardsEventsToTheListener)
{
    const std::string clip = Clip(1.0);
    ASSERT_FALSE(clip.empty());
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    RecordingListener listener(engine);
    ASSERT_EQ(engine.Run(Headless(clip), &listener), 0);

    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_EQ(listener.durationResult, 0);
    EXPECT_NEAR(listener.duration, 1.0, 0.1);
    ASSERT_FALSE(listener.positions.empty());
    EXPECT_GT(listener.positions.back(), 0.5);
    for (const std::thread::id& thread : listener.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
    // Loaded again for the next playback, which plays as well.
    EXPECT_TRUE(engine.IsLoaded());
    RecordingListener again(engine);
    EXPECT_EQ(engine.Run(Headless(clip, 200), &again), 0);
    EXPECT_EQ(again.events, (std::vector<std::string>{"started", "stopped"}));
    // Without a listener it plays all the same.
    EXPECT_EQ(engine.Run(Headless(clip, 200), nullptr), 0);
}

TEST(PlaybackEngine, RunFailuresComeBackWithoutEvents)
{
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    test::TempDir dir;
    RecordingListener listener(engine);
    EXPECT_EQ(engine.Run(Headless(dir.File("missing.mp4")), &listener), VANTREL_ERROR_FILE);
    // A name the command line cannot carry never reaches the engine.
    EXPECT_EQ(engine.Run(Headless(dir.File("a\" -vo x")), &listener), -1);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(engine.IsLoaded());
}

// The reload after a playback is seen by removing the library file while it plays: the
// reload then fails and nothing is loaded. Without the reload flag the library stays.
TEST(PlaybackEngine, ReloadsTheLibraryAfterEveryPlayback)
{
    const std::string clip = Clip(1.0);
    ASSERT_FALSE(clip.empty());
    test::TempDir folder;
    const std::string library = folder.File(PlaybackEngine::kLibraryName);
    const auto install = [&] {
        return QFile::copy(QString::fromStdString(kProgramDir + "/" + PlaybackEngine::kLibraryName),
                           QString::fromStdString(library));
    };
    ASSERT_TRUE(install());
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(folder.Path(), error)) << error;
    ASSERT_EQ(engine.LibraryPath(), library);

    engine.SetReloadAfterPlay(false);
    RecordingListener kept(engine);
    kept.onStarted = [&] { std::filesystem::remove(library); };
    EXPECT_EQ(engine.Run(Headless(clip, 200), &kept), 0);
    EXPECT_TRUE(engine.IsLoaded());

    engine.SetReloadAfterPlay(true);
    RecordingListener reloaded(engine);
    EXPECT_EQ(engine.Run(Headless(clip, 200), &reloaded), 0);
    EXPECT_EQ(reloaded.events, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_FALSE(engine.IsLoaded());
    EXPECT_EQ(engine.Call(VANTREL_STOP, nullptr, 0), -1);

    // With the file back, the next load and reload succeed.
    ASSERT_TRUE(install());
    ASSERT_TRUE(engine.Load(folder.Path(), error)) << error;
    EXPECT_EQ(engine.Run(Headless(clip, 200), nullptr), 0);
    EXPECT_TRUE(engine.IsLoaded());
}

TEST(PlaybackEngine, StopFromAnotherThreadEndsTheRun)
{
    const std::string clip = Clip(10.0);
    ASSERT_FALSE(clip.empty());
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    RecordingListener listener(engine);
    std::atomic<int> stop{-1};
    listener.onFirstPosition = [&] {
        listener.OnOtherThread([&] { stop = engine.Call(VANTREL_STOP, nullptr, 0); });
    };
    EXPECT_EQ(engine.Run(Headless(clip), &listener), 0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
    ASSERT_FALSE(listener.positions.empty());
    EXPECT_LT(listener.positions.back(), 9.0);
    EXPECT_TRUE(engine.IsLoaded());
}

// Unloading at exit while something plays ends the playback instead of waiting for its end,
// and the run does not load the library again.
TEST(PlaybackEngine, UnloadStopsARunningPlayback)
{
    const std::string clip = Clip(10.0);
    ASSERT_FALSE(clip.empty());
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    RecordingListener listener(engine);
    listener.onFirstPosition = [&] { listener.OnOtherThread([&] { engine.Unload(); }); };
    EXPECT_EQ(engine.Run(Headless(clip), &listener), 0);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
    ASSERT_FALSE(listener.positions.empty());
    EXPECT_LT(listener.positions.back(), 9.0);
    listener.Join();
    EXPECT_FALSE(engine.IsLoaded());
}

// A binding whose first stop is lost, as a stop is when it reaches the engine before the
// engine has begun to play. Every other call goes through.
class LosingFirstStop : public PlaybackEngine {
public:
    int Call(int code, void* data, intptr_t arg) override
    {
        if (code == VANTREL_STOP && lost.fetch_add(1) == 0)
            return 0;
        return PlaybackEngine::Call(code, data, arg);
    }
    std::atomic<int> lost{0};  // stops asked for, the first of them lost
};

// Unload sends stop again until the playback has ended: with "-idle" a lost stop would
// otherwise keep it waiting for ever.
TEST(PlaybackEngine, UnloadRepeatsAStopThatWasLost)
{
    const std::string clip = Clip(1.0);
    ASSERT_FALSE(clip.empty());
    LosingFirstStop engine;
    std::string error;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;
    PlayerOptions options = Headless(clip);
    options.idle = 1;  // after the end, playback waits for a stop
    RecordingListener listener(engine);
    std::promise<void> unloaded;
    std::future<void> done = unloaded.get_future();
    listener.onStarted = [&] {
        listener.OnOtherThread([&] {
            engine.Unload();
            unloaded.set_value();
        });
    };
    int result = -2;
    std::thread player([&] { result = engine.Run(options, &listener); });

    // Only a guard against a hang: a stuck Unload is freed with stops of our own.
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "Unload waited for a playback whose stop was lost";
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        engine.PlaybackEngine::Call(VANTREL_STOP, nullptr, 0);
    player.join();
    listener.Join();

    EXPECT_EQ(result, 0);
    EXPECT_GE(engine.lost.load(), 2);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_FALSE(engine.IsLoaded());
}

}  // namespace
}  // namespace pellumar
