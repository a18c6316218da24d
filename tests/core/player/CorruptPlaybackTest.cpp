// The corrupt-media corpus through the real playback engine: the first second of every file is
// played with "-vo null" (no picture and no sound), each within a time bound. None may crash or
// hang; each plays or ends with one of the engine's failure codes, and a playback that started
// also reports its end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "core/player/PlaybackEngine.h"
#include "core/player/PlayerOptions.h"
#include "support/CorruptMedia.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace pellumar {
namespace {

using namespace std::chrono_literals;
using test::CorruptFile;
using test::TempDir;
using test::Watchdog;

const std::string kProgramDir = PELLUMAR_PROGRAM_DIR;

// One second is played; at the first bound the playback is sent stop, at the second the process
// ends naming the file.
constexpr auto kSoftBound = 15s;
constexpr auto kHardBound = 45s;

class CountingListener : public PlaybackListener {
public:
    int OnStarted() override
    {
        ++started;
        return 0;
    }
    int OnStopped() override
    {
        ++stopped;
        return 0;
    }
    int OnPauseChanged(int) override { return 0; }
    int OnPosition(double) override { return 0; }
    int OnVideoSizeChanged() override { return 0; }

    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
};

class CorruptPlayback : public ::testing::TestWithParam<std::string> {};

TEST_P(CorruptPlayback, TheFirstSecondOfEachFilePlaysOrFailsWithinItsBound)
{
    TempDir dir;
    std::string error;
    const std::vector<CorruptFile> files = test::MakeCorruptCorpus(GetParam(), dir.Path(), error);
    ASSERT_FALSE(files.empty()) << error;
    PlaybackEngine engine;
    ASSERT_TRUE(engine.Load(kProgramDir, error)) << error;

    for (const CorruptFile& file : files) {
        const std::string label =
            file.container + " \"" + file.corruption + "\" (" + file.path + ")";
        SCOPED_TRACE(label);
        PlayerOptions options;
        options.file = file.path;
        options.videoOutput = "null";
        options.end = 1000;
        CountingListener listener;
        int result = 0;
        {
            const Watchdog watchdog(
                "playing " + label, kSoftBound,
                [&engine] { engine.Call(VANTREL_STOP, nullptr, 0); }, kHardBound);
            result = engine.Run(options, &listener);
            EXPECT_FALSE(watchdog.Fired()) << "the playback took longer than its bound";
        }
        EXPECT_TRUE(result == 0 || result == VANTREL_ERROR_PLAYBACK ||
                    result == VANTREL_ERROR_PLAYER)
            << "result " << result;
        EXPECT_EQ(listener.stopped.load(), listener.started.load())
            << "a playback that started did not report its end";
        if (file.corruption == "none") {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(listener.started.load(), 1);
        }
        ASSERT_TRUE(engine.IsLoaded()) << "the engine was not loaded again after " << label;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, CorruptPlayback, ::testing::ValuesIn(test::CorpusContainers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace pellumar
