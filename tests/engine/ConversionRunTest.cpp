// The batch run on real clips through the real engine: output naming and collisions, the
// overwrite rule with each answer, Stop, the range and crop corrections, replacement audio,
// and what happens after the run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <deque>
#include <mutex>

#include "app/AppSettings.h"
#include "app/InputPaths.h"
#include "catalog/MediaCatalogue.h"
#include "engine/AfterRun.h"
#include "engine/ConversionEngine.h"
#include "engine/ConversionRun.h"
#include "engine/EngineOptions.h"
#include "engine/ItemOptions.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

std::string SmallClip(double seconds = 1.0)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = seconds;
    spec.sampleRate = 22050;
    return test::CachedClip(
        "run-160x120-" + std::to_string(static_cast<int>(seconds * 10)) + ".mp4", spec);
}

// Records what the run reports and answers the overwrite question from a script.
class Recorder : public RunObserver {
public:
    // The script for AskOverwrite, one entry used up per question. Fill it before Start, because a
    // test writes it without the lock.
    std::deque<OverwriteAnswer> answers;
    // Optional hook that ItemStarted calls with the item's index. Set it before Start too, since
    // it is read without the lock.
    std::function<void(int)> onStarted;

    OverwriteAnswer AskOverwrite(int index, const std::string& fileName) override
    {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(index, fileName);
        // A question beyond the end of the script gets No, so an unexpected one does not hang the
        // run. It shows up in the length of questions instead.
        if (answers.empty())
            return OverwriteAnswer::No;
        const OverwriteAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ItemStarted(int index) override
    {
        {
            std::lock_guard lock(m_mutex);
            started.push_back(index);
        }
        // Called after the lock's scope has closed. The mutex is not recursive, so a hook that led
        // back into this recorder on the same thread would deadlock if the lock were still held.
        if (onStarted)
            onStarted(index);
    }
    void ItemFinished(int index, ItemState state) override
    {
        std::lock_guard lock(m_mutex);
        finished.emplace_back(index, state);
    }
    void ItemTotal(int, std::int64_t) override {}
    void ItemPosition(int, std::int64_t) override {}
    void ItemStatus(int index, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        statuses.emplace_back(index, text);
    }
    void ItemMessage(int index, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        messages.emplace_back(index, text);
    }
    void RunEnded() override { ++ended; }

    // These logs are filled under the mutex, but the tests read them directly. That is sound only
    // once Wait has returned.
    std::vector<std::pair<int, std::string>> questions;
    std::vector<int> started;
    std::vector<std::pair<int, ItemState>> finished;
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<std::pair<int, std::string>> messages;
    // A counter rather than a flag, so that RunAll can tell one end report from two. It is atomic
    // because RunEnded does not take the mutex.
    std::atomic<int> ended{0};

private:
    std::mutex m_mutex;
};

class Run : public testing::Test {
protected:
    // The engine and catalogue are built once per suite and shared by its tests. Answers derives
    // from Run, so its suite goes through this pair of functions again and gets its own fresh
    // objects.
    static void SetUpTestSuite()
    {
        s_engine = new ConversionEngine;
        std::string error;
        s_engine->Load(PELLUMAR_PROGRAM_DIR, error);
        s_catalogue = new MediaCatalogue("Korvane Drennick");
        s_catalogue->BuildCatalogue({"/nonexistent/Presets.xml", {}});
    }
    static void TearDownTestSuite()
    {
        delete s_catalogue;
        delete s_engine;
    }

    // A negative index picks the format's default preset. The format must exist and the index must
    // be in range, as neither is checked. The catalogue's format keeps ownership, so the pointer
    // is good only until TearDownTestSuite.
    static const Preset* PresetOf(std::string_view format, int index = -1)
    {
        OutputFormat* f = s_catalogue->FindFormat(format);
        return f->Presets()[static_cast<std::size_t>(index < 0 ? f->DefaultPreset() : index)].get();
    }

    // Items for copies of the small clip named `names` in the test folder.
    std::vector<ConversionItem> Items(const std::vector<std::string>& names, double seconds = 1.0)
    {
        // Sized up front so that MakeItem fills each item in its final place. Every file gets the
        // same MP4 bytes whatever its extension, so "a.avi" differs from "a.mkv" in name only.
        std::vector<ConversionItem> items(names.size());
        const std::string clip = test::ReadAll(SmallClip(seconds));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = dir.Write("in/" + names[i], clip);
            // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
            // functions returning void.
            EXPECT_TRUE(MakeItem(*s_engine, path, items[i])) << path;
        }
        return items;
    }

    // The pointers refer into the vector itself, so it must outlive the run and must not be
    // resized meanwhile. In return, the results the run writes are visible in the caller's items.
    static std::vector<ConversionItem*> Pointers(std::vector<ConversionItem>& items)
    {
        std::vector<ConversionItem*> pointers;
        for (ConversionItem& item : items)
            pointers.push_back(&item);
        return pointers;
    }

    // Takes a run through its whole life in the required order: Prepare, Start, Wait. States are
    // collected after Wait and in item order, so they can be compared with a fixed list even when
    // several jobs finish in a different order.
    std::vector<ItemState> RunAll(std::vector<ConversionItem>& items, RunSettings settings,
                                  Recorder& recorder)
    {
        ConversionRun run(*s_engine, Pointers(items), settings, recorder);
        run.Prepare();
        EXPECT_TRUE(run.Start());
        run.Wait();
        EXPECT_EQ(recorder.ended.load(), 1);
        std::vector<ItemState> states;
        for (const ConversionItem& item : items)
            states.push_back(item.state);
        return states;
    }

    RunSettings Settings(std::string_view format = "AVI")
    {
        RunSettings settings;
        settings.outputFolder = dir.File("out");
        // mkpath also succeeds when the folder is already there, so a test may call Settings more
        // than once.
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = PresetOf(format);
        return settings;
    }

    static ConversionEngine* s_engine;
    static MediaCatalogue* s_catalogue;
    // gtest builds a new fixture object for each test, so each one starts with its own folder and
    // finds no outputs of another.
    test::TempDir dir;
};

ConversionEngine* Run::s_engine = nullptr;
MediaCatalogue* Run::s_catalogue = nullptr;

using S = ItemState;

// Only the last extension is replaced, so a.b.avi becomes a.b.mp4, and a trailing slash on the
// folder is not doubled. With the flag true the input's own folder is used and "/out" is ignored.
// The leading dot of .hidden does not start an extension, so the whole name is kept.
TEST_F(Run, OutputNames)
{
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/a.b.avi", "/out", false, ".mp4"), "/out/a.b.mp4");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/a.b.avi", "/out/", false, ".mp4"), "/out/a.b.mp4");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/clip", "/out", true, ".mp3"), "/v/clip.mp3");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/.hidden", "/o", false, ".gif"), "/o/.hidden.gif");
}

// Both inputs map to in/a.mp4. Nothing is there when item 0 is checked, so it converts unasked;
// item 1 then meets that fresh output and raises the only question, under index 1. A skipped item
// still keeps its output path.
TEST_F(Run, CollidingOutputsMeetTheOverwriteRule)
{
    std::vector<ConversionItem> items = Items({"a.avi", "a.mkv"});
    RunSettings settings = Settings("MP4");
    settings.sameAsInput = true;
    Recorder recorder;
    recorder.answers = {OverwriteAnswer::No};
    EXPECT_EQ(RunAll(items, settings, recorder), (std::vector<S>{S::Converted, S::Skipped}));
    EXPECT_EQ(items[0].outputPath, dir.File("in/a.mp4"));
    EXPECT_EQ(items[1].outputPath, dir.File("in/a.mp4"));
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0], std::make_pair(1, std::string("a.mp4")));
}

struct AnswerCase {
    const char* name;
    std::vector<OverwriteAnswer> answers;
    std::vector<ItemState> states;
    // How many questions the run may ask. The states alone cannot prove that NoToAll is
    // remembered, because the recorder answers No once its script is empty and the items would be
    // skipped either way.
    std::size_t questions;
};

class Answers : public Run, public testing::WithParamInterface<AnswerCase> {};

// Items 0, 1 and 3 have outputs already; item 2 has none and always converts.
TEST_P(Answers, EachAnswer)
{
    std::vector<ConversionItem> items = Items({"p.mp4", "q.mp4", "r.mp4", "s.mp4"});
    RunSettings settings = Settings();
    // The text "old" marks an untouched output. After the run it must remain exactly where the
    // item was skipped, which ties the reported state to what is really on disk.
    for (const char* existing : {"out/p.avi", "out/q.avi", "out/s.avi"})
        dir.Write(existing, "old");
    Recorder recorder;
    recorder.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
    EXPECT_EQ(RunAll(items, settings, recorder), GetParam().states);
    EXPECT_EQ(recorder.questions.size(), GetParam().questions);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string content = test::ReadAll(items[i].outputPath);
        EXPECT_EQ(content == "old", items[i].state == S::Skipped) << i;
    }
}

// Answers go to items 0, 1 and 3 in turn, so in no_then_yes the last No falls on item 3. In
// cancel, item 0 takes Yes and item 1 takes Cancel; item 3 is then skipped without a question,
// while item 2 still converts because it has nothing to overwrite.
INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    testing::Values(AnswerCase{"yes_each",
                               {OverwriteAnswer::Yes, OverwriteAnswer::Yes, OverwriteAnswer::Yes},
                               {S::Converted, S::Converted, S::Converted, S::Converted},
                               3},
                    AnswerCase{"yes_to_all",
                               {OverwriteAnswer::YesToAll},
                               {S::Converted, S::Converted, S::Converted, S::Converted},
                               1},
                    AnswerCase{"no_then_yes",
                               {OverwriteAnswer::No, OverwriteAnswer::Yes, OverwriteAnswer::No},
                               {S::Skipped, S::Converted, S::Converted, S::Skipped},
                               3},
                    AnswerCase{"no_to_all",
                               {OverwriteAnswer::NoToAll},
                               {S::Skipped, S::Skipped, S::Converted, S::Skipped},
                               1},
                    AnswerCase{"cancel",
                               {OverwriteAnswer::Yes, OverwriteAnswer::Cancel},
                               {S::Converted, S::Skipped, S::Converted, S::Skipped},
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, OverwriteOnAsksNothing)
{
    std::vector<ConversionItem> items = Items({"p.mp4"});
    RunSettings settings = Settings();
    settings.overwrite = true;
    dir.Write("out/p.avi", "old");
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Converted});
    EXPECT_TRUE(recorder.questions.empty());
    // The old content was plain text, so finding an AVI here proves that the file was really
    // replaced.
    EXPECT_EQ(test::Probe(items[0].outputPath).format, "avi");
}

TEST_F(Run, StopDuringTheThirdOfFiveItems)
{
    std::vector<ConversionItem> items = Items({"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"}, 3.0);
    RunSettings settings = Settings("MP4");
    settings.preset = PresetOf("MP4", 1);  // H.264: slow enough to be stopped midway
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    // Stop is called from inside the run's own ItemStarted report, so it has to work from there.
    // The hook is attached after the run is built, since it refers to it, and before Start, so
    // that index 2 cannot be missed.
    recorder.onStarted = [&run](int index) {
        if (index == 2)
            run.Stop();
    };
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    EXPECT_EQ(items[0].state, S::Converted);
    EXPECT_EQ(items[1].state, S::Converted);
    // The interrupted item ends as Error, while those not yet begun stay Waiting.
    EXPECT_EQ(items[2].state, S::Error);
    EXPECT_EQ(items[3].state, S::Waiting);
    EXPECT_EQ(items[4].state, S::Waiting);
    // Hidden files are listed as well, so a partial or temporary file left behind by the stopped
    // item would fail the comparison.
    EXPECT_EQ(
        QDir(QString::fromStdString(settings.outputFolder)).entryList(QDir::Files | QDir::Hidden),
        (QStringList{"1.mp4", "2.mp4"}));
}

TEST_F(Run, OutputThatWouldReplaceTheInputIsNotWritten)
{
    std::vector<ConversionItem> items = Items({"same.mp4"});
    RunSettings settings = Settings("MP4");
    settings.sameAsInput = true;
    // With overwriting on, the question is out of the way, so the Error can only come from the
    // check that the output same.mp4 is the input itself. The bytes are compared afterwards
    // because the state alone would not show damage.
    settings.overwrite = true;
    const std::string before = test::ReadAll(items[0].inputPath);
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Error});
    EXPECT_EQ(test::ReadAll(items[0].inputPath), before);
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_NE(recorder.statuses[0].second.find("would replace a file this item reads"),
              std::string::npos);
}

TEST_F(Run, TwoJobsGiveTheSameOutputs)
{
    std::vector<ConversionItem> one = Items({"a.mp4", "b.mp4", "c.mp4"});
    // Copied before the first run, so both runs start from items in the same state that read the
    // same input files.
    std::vector<ConversionItem> two = one;
    RunSettings settings = Settings("MP3");
    Recorder first;
    EXPECT_EQ(RunAll(one, settings, first), (std::vector<S>(3, S::Converted)));
    // A second folder keeps the first outputs for the byte comparison and leaves the second run
    // with no existing files to ask about.
    settings.outputFolder = dir.File("out2");
    QDir().mkpath(QString::fromStdString(settings.outputFolder));
    settings.jobs = 2;
    Recorder second;
    EXPECT_EQ(RunAll(two, settings, second), (std::vector<S>(3, S::Converted)));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(test::ReadAll(one[i].outputPath), test::ReadAll(two[i].outputPath)) << i;
}

TEST_F(Run, RangeAndCropAreCorrectedInTheItem)
{
    std::vector<ConversionItem> items = Items({"r.mp4"});
    ConversionItem& item = items[0];
    // FillOptions is called here without a run, so the test supplies the preset and output path
    // itself.
    item.preset = PresetOf("MP4");
    item.outputPath = dir.File("out/r.mp4");
    const std::int32_t length = item.inputInfo.DurationMs();
    // Makes sure the later range from 200 to 700 ms lies inside the clip.
    ASSERT_GT(length, 900);
    item.flags = kItemRange | kItemCrop;
    item.rangeStart = length;  // a start at the end counts as 0
    item.rangeEnd = 0;         // no end: the end of the file
    item.cropLeft = 3;
    item.cropTop = -2;
    item.cropRight = 5;
    item.cropBottom = 0;
    EngineOptions options;
    // The corrections are written back to the item as well as to the options. Crop values go down
    // to an even number and not below zero: 3 becomes 2, -2 becomes 0 and 5 becomes 4.
    ASSERT_TRUE(FillOptions(item, options));
    EXPECT_EQ(item.rangeStart, 0);
    EXPECT_EQ(item.rangeEnd, length);
    EXPECT_EQ(options.start, 0);
    // A range that covers the whole file gives a duration of 0, not the length, although the
    // item's own rangeEnd is set to the length.
    EXPECT_EQ(options.duration, 0);
    EXPECT_EQ((std::vector<int>{item.cropLeft, item.cropTop, item.cropRight, item.cropBottom}),
              (std::vector<int>{2, 0, 4, 0}));
    EXPECT_EQ((std::vector<int>{options.cropLeft, options.cropTop, options.cropRight,
                                options.cropBottom}),
              (std::vector<int>{2, 0, 4, 0}));

    item.rangeStart = 200;
    item.rangeEnd = 700;
    ASSERT_TRUE(FillOptions(item, options));
    EXPECT_EQ(options.start, 200);
    // The options hold a length instead of an end point: 700 - 200 = 500 ms.
    EXPECT_EQ(options.duration, 500);
    EXPECT_TRUE(options.title.empty());  // tags only with the write-tags flag
}

TEST_F(Run, ReplacementAudioLongerThanTheVideo)
{
    std::vector<ConversionItem> items = Items({"v.mp4"});
    test::ClipSpec long_audio;
    long_audio.video = false;
    long_audio.seconds = 4;
    long_audio.channels = 1;
    long_audio.audioCodec = "pcm_s16le";
    const std::string audio = test::CachedClip("run-voice-4s.wav", long_audio);
    ConversionItem& item = items[0];
    ASSERT_TRUE(item.SetReplacementAudio(*s_engine, audio));
    // Added with |= so that flags already on the item after SetReplacementAudio are kept.
    item.flags |= kItemRange;
    item.rangeStart = 300;
    item.rangeEnd = item.inputInfo.DurationMs();
    RunSettings settings = Settings("MP4");
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    // Prepare has to come before FillOptions here, since the test puts neither a preset nor an
    // output path on the item itself.
    run.Prepare();
    EngineOptions options;
    ASSERT_TRUE(FillOptions(item, options));
    EXPECT_EQ(options.audioInputPath, audio);
    EXPECT_EQ(options.duration, item.inputInfo.DurationMs() - 300);
    EXPECT_EQ(options.map2Input, 1);
    ASSERT_TRUE(run.Start());
    run.Wait();
    ASSERT_EQ(item.state, S::Converted);
    const test::ProbedFile probed = test::Probe(item.outputPath);
    // The clip lasts about 1 s and the range starts at 0.3 s, which leaves 0.7 s. The 4 s of audio
    // must be cut to the same length and not stretch the output.
    EXPECT_NEAR(probed.duration, 0.7, 0.1);
    ASSERT_NE(probed.First("audio"), nullptr);
    EXPECT_NEAR(probed.First("audio")->duration, 0.7, 0.1);
}

// What the front end does after the run.
class RecordingActions : public AfterRunActions {
public:
    // Both actions only record the call and report success, so FinishRun can go down its shutdown
    // path without touching the machine.
    bool OpenFolder(const std::string& folder) override
    {
        opened.push_back(folder);
        return true;
    }
    bool PowerOff() override
    {
        ++powerOffs;
        return true;
    }
    std::vector<std::string> opened;
    int powerOffs = 0;
};

TEST_F(Run, AfterTheRun)
{
    ConversionItem item;
    item.outputPath = dir.File("in/x.mp4");
    // Writing this file creates the "in" folder, which must exist to be opened later. The item is
    // never converted; only its output path matters.
    dir.Write("in/keep", "");
    std::vector<ConversionItem*> items = {&item};
    RunSettings run;
    run.outputFolder = dir.File("out");
    QDir().mkpath(QString::fromStdString(run.outputFolder));
    run.overwrite = true;

    AppSettings settings;
    RecordingActions actions;
    // The three flags ask, in order, to open the folder, to close and to shut down. The run's
    // overwrite choice and output folder are also carried into the settings.
    EXPECT_EQ(FinishRun(settings, run, items, {true, false, false}, actions),
              AfterRun::ShowResults);
    EXPECT_EQ(actions.opened, std::vector<std::string>{run.outputFolder});
    EXPECT_TRUE(settings.overwrite);
    EXPECT_EQ(settings.recentFolders.Slot(0), run.outputFolder);

    // With sameAsInput on, the folder opened is the one holding the item's output, not
    // run.outputFolder.
    run.sameAsInput = true;
    actions.opened.clear();
    EXPECT_EQ(FinishRun(settings, run, items, {true, true, false}, actions), AfterRun::Close);
    EXPECT_EQ(actions.opened, std::vector<std::string>{dir.File("in")});
    EXPECT_TRUE(settings.autoClose);

    actions.opened.clear();
    // Shutting down wins over the other two flags, so no folder is opened although that is asked
    // for. The count of 1 covers all calls so far, which also shows that the earlier ones did not
    // power off.
    EXPECT_EQ(FinishRun(settings, run, items, {true, true, true}, actions), AfterRun::ShutDown);
    EXPECT_EQ(actions.powerOffs, 1);
    EXPECT_TRUE(actions.opened.empty());

    run.sameAsInput = false;
    run.outputFolder = dir.File("gone");
    EXPECT_EQ(FinishRun(settings, run, items, {true, false, false}, actions),
              AfterRun::ShowResults);
    EXPECT_TRUE(actions.opened.empty());  // a folder that does not exist is not opened
}

}  // namespace
}  // namespace pellumar
