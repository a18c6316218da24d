// Batches of paths become items on worker threads with the real engine: delivered on the
// adder's thread in path order, rejects skipped, progress counted, cancel and destruction
// while busy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/ConversionEngine.h"
#include "core/input/InputAdder.h"
#include "core/input/InputPaths.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using Strings = std::vector<std::string>;

// One QCoreApplication for the whole executable, gone before static destruction.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "InputAdderTest";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};
::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the event loop until `condition` holds; false when it never does (a hang guard only).
bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

// Everything an adder emits, and on which thread.
struct Recorder {
    explicit Recorder(InputAdder& adder)
    {
        QObject::connect(&adder, &InputAdder::ItemReady,
                         [this](const std::shared_ptr<ConversionItem>& item) {
                             onOwnThread = onOwnThread && QThread::currentThread() == owner;
                             items.push_back(item);
                             paths.push_back(item->inputPath);
                             if (onItem)
                                 onItem();
                         });
        QObject::connect(&adder, &InputAdder::Progress, [this](int done, int total) {
            onOwnThread = onOwnThread && QThread::currentThread() == owner;
            progress.emplace_back(done, total);
        });
        QObject::connect(&adder, &InputAdder::Finished, [this] {
            onOwnThread = onOwnThread && QThread::currentThread() == owner;
            ++finished;
        });
    }
    bool WaitFinished(int count = 1)
    {
        return WaitUntil([&] { return finished >= count; });
    }

    QThread* owner = QThread::currentThread();
    bool onOwnThread = true;
    std::vector<std::shared_ptr<ConversionItem>> items;
    Strings paths;
    std::vector<std::pair<int, int>> progress;
    int finished = 0;
    std::function<void()> onItem;
};

// One engine and two clips (a one-second video, a two-second audio file) for the suite.
class InputAdderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = std::make_unique<ConversionEngine>();
        std::string error;
        ASSERT_TRUE(s_engine->Load(PELLUMAR_PROGRAM_DIR, error)) << error;
        test::ClipSpec video;
        video.seconds = 1;
        video.width = 160;
        video.height = 120;
        s_video = test::CachedClip("adder-160x120-1s.mp4", video);
        test::ClipSpec audio;
        audio.seconds = 2;
        audio.video = false;
        audio.audioCodec = "pcm_s16le";
        s_audio = test::CachedClip("adder-tone-2s.wav", audio);
        ASSERT_FALSE(s_video.empty());
        ASSERT_FALSE(s_audio.empty());
    }
    static void TearDownTestSuite() { s_engine.reset(); }

    // `count` files in the test's folder named 000.mp4, 001.wav, 002.txt, ...: the clips in
    // turn, every third one a text file the engine rejects.
    Strings MakeFiles(int count, const std::string& folder = "many")
    {
        const std::string video = dir.File("clips/v.mp4");
        const std::string audio = dir.File("clips/a.wav");
        if (!std::filesystem::exists(video)) {
            dir.Write("clips/v.mp4", test::ReadAll(s_video));
            dir.Write("clips/a.wav", test::ReadAll(s_audio));
        }
        Strings files;
        for (int i = 0; i < count; ++i) {
            char name[16];
            const char* ext = i % 3 == 0 ? "mp4" : i % 3 == 1 ? "wav" : "txt";
            std::snprintf(name, sizeof name, "%03d.%s", i, ext);
            const std::string path = dir.File(folder + "/" + name);
            if (i % 3 == 2) {
                dir.Write(folder + "/" + name, "not media\n");
            } else {
                std::filesystem::create_directories(dir.File(folder));
                std::filesystem::create_hard_link(i % 3 == 0 ? video : audio, path);
            }
            files.push_back(path);
        }
        return files;
    }

    static Strings Media(const Strings& files)
    {
        Strings media;
        for (const std::string& file : files) {
            if (file.substr(file.size() - 4) != ".txt")
                media.push_back(file);
        }
        return media;
    }

    static inline std::unique_ptr<ConversionEngine> s_engine;
    static inline std::string s_video;
    static inline std::string s_audio;
    test::TempDir dir;
};

TEST_F(InputAdderTest, FoldersPlaylistsAndRejectsInPathOrder)
{
    const std::string video = dir.Write("a.mp4", test::ReadAll(s_video));
    const std::string audio = dir.Write("b.wav", test::ReadAll(s_audio));
    const std::string notes = dir.Write("notes.txt", "plain text\n");
    const std::string fake = dir.Write("fake.mp4", "not a movie at all");
    const std::string inFolder = dir.Write("folder/one.mp4", test::ReadAll(s_video));
    dir.Write("folder/skipped.wav", test::ReadAll(s_audio));  // the filter leaves it out
    dir.Write("folder/sub/deep.mp4", test::ReadAll(s_video));
    const std::string list = dir.Write("list.M3U", audio + "\n" + notes + "\n" + video + "\n");

    InputAdder adder(*s_engine, nullptr, 4);
    Recorder got(adder);
    adder.Add({video, notes, dir.File("folder"), dir.File("missing.mp4"), list, fake, audio},
              "*.mp4", false);
    EXPECT_TRUE(adder.Busy());
    ASSERT_TRUE(got.WaitFinished());

    EXPECT_EQ(got.paths, (Strings{video, inFolder, audio, video, audio}));
    EXPECT_EQ(got.items[0]->inputInfo.DurationMs() / 100, 10);  // inspected: about 1 s
    EXPECT_EQ(got.items[2]->inputInfo.DurationMs() / 100, 20);
    EXPECT_NE(got.items[0], got.items[3]);  // the same file twice: two items
    // Every file found counts, rejects too: a, notes, one, b, notes, a, fake, b.
    ASSERT_FALSE(got.progress.empty());
    EXPECT_EQ(got.progress.back(), std::make_pair(8, 8));
    for (std::size_t i = 1; i < got.progress.size(); ++i)
        EXPECT_LE(got.progress[i - 1].first, got.progress[i].first);
    EXPECT_EQ(got.finished, 1);
    EXPECT_TRUE(got.onOwnThread);
    EXPECT_FALSE(adder.Busy());
}

// An item is made of one look at the file: a media file the engine reads but that holds
// neither sound nor pictures (subtitles alone) is no conversion input and becomes no item,
// while a sound file whose only picture is its cover art is one.
TEST_F(InputAdderTest, MediaWithoutSoundOrPicturesIsNoItem)
{
    const std::string subtitles =
        dir.Write("words.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    const std::string subtitlesOnly = dir.File("words.mkv");
    const std::string still = dir.File("still.png");
    const std::string song = dir.File("song.mp3");
    const std::vector<std::string> quiet = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    const auto ffmpeg = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), quiet.begin(), quiet.end());
        return test::RunProgram("ffmpeg", arguments) == 0;
    };
    ASSERT_TRUE(ffmpeg({"-i", subtitles, subtitlesOnly}));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x64", "-frames:v", "1", still}));
    ASSERT_TRUE(
        ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", still, "-map", "0", "-map", "1",
                "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", song}));

    InputAdder adder(*s_engine, nullptr, 2);
    Recorder got(adder);
    adder.Add({subtitlesOnly, song}, "", false);
    ASSERT_TRUE(got.WaitFinished());
    EXPECT_EQ(got.paths, (Strings{song}));
    ASSERT_EQ(got.items.size(), 1u);
    EXPECT_EQ(got.items[0]->inputInfo.AudioStreams().size(), 1u);
    EXPECT_TRUE(got.items[0]->inputInfo.VideoStreams().empty());
}

TEST_F(InputAdderTest, ManyFilesOnSeveralWorkersKeepTheirOrderAcrossQueuedBatches)
{
    const Strings first = MakeFiles(60, "first");
    const Strings second = MakeFiles(9, "second");
    InputAdder adder(*s_engine, nullptr, 4);
    Recorder got(adder);
    adder.Add(first, "*", false);
    adder.Add({dir.File("second")}, "*", false);  // waits behind the first batch
    ASSERT_TRUE(got.WaitFinished());

    Strings expected = Media(first);
    const Strings scanned = Media(second);
    std::vector<std::string> tail(got.paths.begin() + static_cast<long>(expected.size()),
                                  got.paths.end());
    std::sort(tail.begin(), tail.end());  // a folder lists in the file system's order
    EXPECT_EQ(Strings(got.paths.begin(), got.paths.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(tail, scanned);
    EXPECT_EQ(got.progress.back(), std::make_pair(69, 69));  // counted over both batches
    EXPECT_EQ(got.finished, 1);
}

// A caller's item maker makes the items of the batches that start after it is set, on the
// workers; an empty one gives the engine's inspection back.
TEST_F(InputAdderTest, AnItemMakerOfTheCallersOwnServesTheLaterBatches)
{
    const Strings files = MakeFiles(6);
    InputAdder adder(*s_engine, nullptr, 2);
    Recorder got(adder);
    std::atomic<int> asked{0};
    adder.SetItemMaker([&](const std::string& path, ConversionItem& item) {
        ++asked;
        return path.substr(path.size() - 4) != ".wav" && MakeItem(*s_engine, path, item);
    });
    adder.Add(files, "*", false);
    ASSERT_TRUE(got.WaitFinished());
    EXPECT_EQ(got.paths, (Strings{files[0], files[3]}));
    EXPECT_EQ(asked.load(), 6);

    adder.SetItemMaker({});
    adder.Add(files, "*", false);
    ASSERT_TRUE(got.WaitFinished(2));
    EXPECT_EQ(Strings(got.paths.begin() + 2, got.paths.end()), Media(files));
    EXPECT_EQ(asked.load(), 6);
}

TEST_F(InputAdderTest, CancelKeepsWhatWasDeliveredAndEnds)
{
    const Strings files = MakeFiles(300);
    InputAdder adder(*s_engine, nullptr, 4);
    Recorder got(adder);
    got.onItem = [&] {
        if (got.items.size() == 5)
            adder.Cancel();
    };
    adder.Add(files, "*", false);
    adder.Add({s_video}, "*", false);  // dropped by the cancel
    ASSERT_TRUE(got.WaitFinished());

    const Strings media = Media(files);
    EXPECT_EQ(got.paths, Strings(media.begin(), media.begin() + 5));
    EXPECT_LT(got.progress.back().first, got.progress.back().second);
    EXPECT_EQ(got.finished, 1);
    EXPECT_FALSE(adder.Busy());

    // Still usable afterwards.
    adder.Add({s_audio}, "*", false);
    ASSERT_TRUE(got.WaitFinished(2));
    EXPECT_EQ(got.paths.back(), s_audio);
    EXPECT_EQ(got.progress.back(), std::make_pair(1, 1));  // counted afresh
}

TEST_F(InputAdderTest, CancelWhileIdleDoesNothingAndEmptyBatchesAreIgnored)
{
    InputAdder adder(*s_engine);
    Recorder got(adder);
    adder.Cancel();
    adder.Add({}, "*", true);
    EXPECT_FALSE(adder.Busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(got.finished, 0);
    EXPECT_TRUE(got.progress.empty());
}

TEST_F(InputAdderTest, DestroyedWhileBusyEndsCleanly)
{
    const Strings files = MakeFiles(300);
    int delivered = 0;
    {
        // Right after the start, while the batch is still being expanded.
        InputAdder adder(*s_engine, nullptr, 4);
        adder.Add({dir.File("many")}, "*", true);
    }
    {
        // In the middle of the inspection.
        auto adder = std::make_unique<InputAdder>(*s_engine, nullptr, 4);
        QObject::connect(adder.get(), &InputAdder::ItemReady, [&] { ++delivered; });
        adder->Add(files, "*", false);
        ASSERT_TRUE(WaitUntil([&] { return delivered > 0; }));
        adder.reset();
    }
    const int afterDestruction = delivered;
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, afterDestruction);  // nothing arrives from a destroyed adder
}

}  // namespace
}  // namespace pellumar
