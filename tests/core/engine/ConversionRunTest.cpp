// The batch run on real clips through the real engine: output naming and collisions, the
// overwrite rule with each answer, Stop, the range and crop corrections, replacement audio,
// and what happens after the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>

#include "core/app/AfterRun.h"
#include "core/app/AppSettings.h"
#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/ItemOptions.h"
#include "core/input/InputPaths.h"
#include "support/EngineSuite.h"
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
    std::deque<OverwriteAnswer> answers;
    std::function<void(int)> onStarted;

    OverwriteAnswer AskOverwrite(int index, const std::string& fileName) override
    {
        std::lock_guard lock(m_mutex);
        questions.emplace_back(index, fileName);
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
            events.emplace_back(index, true);
        }
        if (onStarted)
            onStarted(index);
    }
    void ItemFinished(int index, ItemState state) override
    {
        std::lock_guard lock(m_mutex);
        finished.emplace_back(index, state);
        events.emplace_back(index, false);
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

    std::vector<std::pair<int, std::string>> questions;
    std::vector<int> started;
    std::vector<std::pair<int, ItemState>> finished;
    std::vector<std::pair<int, bool>> events;  // (item, started) then (item, finished), in order
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<std::pair<int, std::string>> messages;
    std::atomic<int> ended{0};

private:
    std::mutex m_mutex;
};

class Run : public test::EngineSuite {
protected:
    static const Preset* PresetOf(std::string_view format, int index = -1)
    {
        OutputFormat* f = s_catalogue->FindFormat(format);
        return f->Presets()[static_cast<std::size_t>(index < 0 ? f->DefaultPreset() : index)].get();
    }

    // Items for copies of the small clip named `names` in the test folder.
    std::vector<ConversionItem> Items(const std::vector<std::string>& names, double seconds = 1.0)
    {
        std::vector<ConversionItem> items(names.size());
        const std::string clip = test::ReadAll(SmallClip(seconds));
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = dir.Write("in/" + names[i], clip);
            EXPECT_TRUE(MakeItem(*s_engine, path, items[i])) << path;
        }
        return items;
    }

    static std::vector<ConversionItem*> Pointers(std::vector<ConversionItem>& items)
    {
        std::vector<ConversionItem*> pointers;
        for (ConversionItem& item : items)
            pointers.push_back(&item);
        return pointers;
    }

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
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = PresetOf(format);
        return settings;
    }

    test::TempDir dir;
};

using S = ItemState;

TEST_F(Run, OutputNames)
{
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/a.b.avi", "/out", false, ".mp4"), "/out/a.b.mp4");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/a.b.avi", "/out/", false, ".mp4"), "/out/a.b.mp4");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/clip", "/out", true, ".mp3"), "/v/clip.mp3");
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/.hidden", "/o", false, ".gif"), "/o/.hidden.gif");
    EXPECT_EQ(ConversionRun::OutputPathFor("/clip.avi", "/out", true, ".mp3"), "/clip.mp3");
    // No folder chosen: no path, never one in the root folder.
    EXPECT_EQ(ConversionRun::OutputPathFor("/v/a.avi", "", false, ".mp4"), "");
}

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
    std::size_t questions;
};

class Answers : public Run, public testing::WithParamInterface<AnswerCase> {};

// Items 0, 1 and 3 have outputs already; item 2 has none and always converts.
TEST_P(Answers, EachAnswer)
{
    std::vector<ConversionItem> items = Items({"p.mp4", "q.mp4", "r.mp4", "s.mp4"});
    RunSettings settings = Settings();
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

// With several jobs the questions still come in list order: item 1 waits for item 0 (the same
// output) while item 2, whose output exists, is taken by a third worker at once; its question
// waits until item 1 has had its own.
TEST_F(Run, QuestionsComeInListOrderWithSeveralJobs)
{
    std::vector<ConversionItem> items = Items({"a.avi", "a.mkv", "b.avi"});
    RunSettings settings = Settings("MP4");
    settings.sameAsInput = true;
    settings.jobs = 3;
    dir.Write("in/b.mp4", "old");
    Recorder recorder;
    recorder.answers = {OverwriteAnswer::No, OverwriteAnswer::YesToAll};
    EXPECT_EQ(RunAll(items, settings, recorder),
              (std::vector<S>{S::Converted, S::Skipped, S::Converted}));
    EXPECT_EQ(recorder.questions,
              (std::vector<std::pair<int, std::string>>{{1, "a.mp4"}, {2, "b.mp4"}}));
}

// Three items write one output and a fourth its own, with a worker for each but one: the
// three take their turns in list order, each starting only once the one before has finished,
// and the last one's output is the file that stays.
TEST_F(Run, ItemsWithOneOutputTakeTurnsInListOrder)
{
    std::vector<ConversionItem> items = Items({"a.avi", "b.avi", "a.mkv", "a.mov"});
    RunSettings settings = Settings("MP4");
    settings.sameAsInput = true;
    settings.jobs = 3;
    Recorder recorder;
    recorder.answers = {OverwriteAnswer::YesToAll};
    EXPECT_EQ(RunAll(items, settings, recorder),
              (std::vector<S>{S::Converted, S::Converted, S::Converted, S::Converted}));
    std::vector<std::pair<int, bool>> turns;
    for (const auto& event : recorder.events) {
        if (event.first != 1)
            turns.push_back(event);
    }
    EXPECT_EQ(turns, (std::vector<std::pair<int, bool>>{
                         {0, true}, {0, false}, {2, true}, {2, false}, {3, true}, {3, false}}));
    EXPECT_EQ(recorder.questions, (std::vector<std::pair<int, std::string>>{{2, "a.mp4"}}));
}

TEST_F(Run, OverwriteOnAsksNothing)
{
    std::vector<ConversionItem> items = Items({"p.mp4"});
    RunSettings settings = Settings();
    settings.overwrite = true;
    dir.Write("out/p.avi", "old");
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Converted});
    EXPECT_TRUE(recorder.questions.empty());
    EXPECT_EQ(test::Probe(items[0].outputPath).format, "avi");
}

// The window keeps what the run read back of each output; the command line keeps nothing of
// it, and a new run forgets what the last one kept.
TEST_F(Run, OutputInformationIsKeptOnlyWhenAsked)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        std::vector<ConversionItem> items = Items({"made.mp4", "kept.mp4", "gone.mp4"});
        for (ConversionItem& item : items)
            item.outputInfo = item.inputInfo;  // what an earlier run left
        ASSERT_TRUE(QFile::remove(QString::fromStdString(items[2].inputPath)));
        const std::string folder = keep ? "out-kept" : "out-let-go";
        const std::string existing = dir.Write(folder + "/kept.avi", test::ReadAll(SmallClip(2.0)));
        RunSettings settings = Settings();
        settings.outputFolder = dir.File(folder);
        settings.skipExisting = true;
        settings.keepOutputInfo = keep;
        Recorder recorder;
        EXPECT_EQ(RunAll(items, settings, recorder),
                  (std::vector<S>{S::Converted, S::Skipped, S::Error}));
        EXPECT_EQ(items[2].outputInfo.Empty(), true);
        if (!keep) {
            EXPECT_TRUE(items[0].outputInfo.Empty());
            EXPECT_TRUE(items[1].outputInfo.Empty());
            continue;
        }
        // The converted output as written, and the existing output that stays.
        ASSERT_FALSE(items[0].outputInfo.Empty());
        EXPECT_EQ(items[0].outputInfo.Format(), "avi");
        EXPECT_NEAR(items[0].outputInfo.DurationMs(),
                    test::Probe(items[0].outputPath).duration * 1000, 100);
        ASSERT_FALSE(items[1].outputInfo.Empty());
        EXPECT_NEAR(items[1].outputInfo.DurationMs(), test::Probe(existing).duration * 1000, 100);
    }
}

TEST_F(Run, StopDuringTheThirdOfFiveItems)
{
    std::vector<ConversionItem> items = Items({"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"}, 3.0);
    RunSettings settings = Settings("MP4");
    settings.preset = PresetOf("MP4", 1);  // H.264: slow enough to be stopped midway
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    recorder.onStarted = [&run](int index) {
        if (index == 2)
            run.Stop();
    };
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    EXPECT_EQ(items[0].state, S::Converted);
    EXPECT_EQ(items[1].state, S::Converted);
    EXPECT_EQ(items[2].state, S::Error);
    EXPECT_EQ(items[3].state, S::Waiting);
    EXPECT_EQ(items[4].state, S::Waiting);
    EXPECT_EQ(
        QDir(QString::fromStdString(settings.outputFolder)).entryList(QDir::Files | QDir::Hidden),
        (QStringList{"1.mp4", "2.mp4"}));
}

TEST_F(Run, OutputThatWouldReplaceTheInputIsNotWritten)
{
    std::vector<ConversionItem> items = Items({"same.mp4"});
    RunSettings settings = Settings("MP4");
    settings.sameAsInput = true;
    settings.overwrite = true;
    const std::string before = test::ReadAll(items[0].inputPath);
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Error});
    EXPECT_EQ(test::ReadAll(items[0].inputPath), before);
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_NE(recorder.statuses[0].second.find("would replace a file this item reads"),
              std::string::npos);
}

// One item's output must not replace what another item of the same run reads, whichever item
// comes first and however many jobs run.
TEST_F(Run, OutputThatWouldReplaceAnotherItemsFileIsNotWritten)
{
    test::ClipSpec voice;
    voice.video = false;
    voice.seconds = 1;
    voice.channels = 1;
    voice.audioCodec = "pcm_s16le";
    const std::string wav = test::ReadAll(test::CachedClip("run-voice-1s.wav", voice));
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        // song.mp4 converts to song.wav, the input of item 2, which would replace itself.
        std::vector<ConversionItem> items = Items({"song.mp4"});
        const std::string song = dir.Write("in/song.wav", wav);
        items.emplace_back();
        ASSERT_TRUE(MakeItem(*s_engine, song, items.back()));
        // a.mp4 converts to a.wav, the replacement audio of item 4, which converts.
        std::vector<ConversionItem> more = Items({"a.mp4", "b.mp4"});
        const std::string voicePath = dir.Write("in/a.wav", wav);
        ASSERT_TRUE(more[1].SetReplacementAudio(*s_engine, voicePath));
        items.insert(items.end(), more.begin(), more.end());

        RunSettings settings = Settings("WAV");
        settings.sameAsInput = true;
        settings.overwrite = true;
        settings.jobs = jobs;
        Recorder recorder;
        EXPECT_EQ(RunAll(items, settings, recorder),
                  (std::vector<S>{S::Error, S::Error, S::Error, S::Converted}));
        EXPECT_EQ(test::ReadAll(song), wav);
        EXPECT_EQ(test::ReadAll(voicePath), wav);
        std::map<int, std::string> statuses(recorder.statuses.begin(), recorder.statuses.end());
        EXPECT_EQ(statuses[0], "The output \"song.wav\" would replace \"" + song +
                                   "\", which item 2 of this run reads; it is not written.");
        EXPECT_EQ(
            statuses[1],
            "The output \"song.wav\" would replace a file this item reads; it is not written.");
        EXPECT_EQ(statuses[2], "The output \"a.wav\" would replace \"" + voicePath +
                                   "\", which item 4 of this run reads; it is not written.");
        EXPECT_EQ(test::Probe(items[3].outputPath).format, "wav");
        std::filesystem::remove_all(dir.File("in"));
    }
}

// Without "same as input folder", an empty output folder names no folder at all: nothing may be
// written into the root folder instead.
TEST_F(Run, AnEmptyOutputFolderIsRefused)
{
    const std::string name = "pellumar-run-" + std::to_string(getpid());
    std::vector<ConversionItem> items = Items({name + ".mp4"});
    RunSettings settings = Settings("MP3");
    settings.outputFolder.clear();
    settings.overwrite = true;
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Error});
    const std::string inRoot = "/" + name + ".mp3";
    EXPECT_FALSE(std::filesystem::exists(inRoot));
    std::filesystem::remove(inRoot);
    EXPECT_EQ(items[0].outputPath, "");
    ASSERT_EQ(recorder.statuses.size(), 1u);
    EXPECT_EQ(recorder.statuses[0].second,
              "No output folder is chosen; \"" + name + ".mp4\" is not converted.");
    EXPECT_TRUE(recorder.started.empty());
}

// The end of a run is reported once every worker that did start has ended, also when a later
// worker cannot be made after the earlier ones have finished; with no worker at all, Start
// fails and nothing is reported.
TEST_F(Run, EndIsReportedWhenALaterWorkerCannotBeMade)
{
    std::vector<ConversionItem> items = Items({"a.mp4", "b.mp4"});
    RunSettings settings = Settings("MP3");
    settings.jobs = 2;
    const std::system_error noThread(
        std::make_error_code(std::errc::resource_unavailable_try_again));

    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    std::promise<void> firstEnded;
    std::future<void> ended = firstEnded.get_future();
    int made = 0;
    run.SetThreadFactory([&](std::function<void()> body) {
        if (++made == 1) {
            return std::thread([body = std::move(body), &firstEnded] {
                body();
                firstEnded.set_value();
            });
        }
        ended.wait();  // the first worker has taken every item and ended
        throw noThread;
    });
    run.Prepare();
    EXPECT_TRUE(run.Start());
    run.Wait();
    EXPECT_EQ(recorder.ended.load(), 1);
    EXPECT_TRUE(run.WaitForEnd(std::chrono::milliseconds(0)));
    EXPECT_EQ(items[0].state, S::Converted);
    EXPECT_EQ(items[1].state, S::Converted);

    Recorder none;
    ConversionRun failed(*s_engine, Pointers(items), settings, none);
    failed.SetThreadFactory([&](std::function<void()>) -> std::thread { throw noThread; });
    failed.Prepare();
    EXPECT_FALSE(failed.Start());
    failed.Wait();
    EXPECT_EQ(none.ended.load(), 0);
    EXPECT_EQ(items[0].state, S::Waiting);
    EXPECT_EQ(items[1].state, S::Waiting);
}

struct ShortCase {
    const char* name;
    bool truncate;           // the input loses three quarters of its bytes after it was inspected
    int rangeStart;          // ms; -1: no range
    int rangeEnd;            // ms
    std::int64_t sizeLimit;  // bytes; 0: none
    bool shortOutput;
    int expectedMs;  // -1: the input's duration
};

void PrintTo(const ShortCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShortOutputs : public Run, public testing::WithParamInterface<ShortCase> {};

// An output that ends well before the expected duration still counts as converted but is
// marked; ffprobe is the oracle of the output's duration.
TEST_P(ShortOutputs, AreMarked)
{
    const ShortCase& c = GetParam();
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 3;
    spec.sampleRate = 22050;
    const std::string clip = test::CachedClip("run-160x120-30.mkv", spec);
    ASSERT_FALSE(clip.empty());
    const std::string input = dir.Write("in/clip.mkv", test::ReadAll(clip));
    std::vector<ConversionItem> items(1);
    ConversionItem& item = items[0];
    ASSERT_TRUE(MakeItem(*s_engine, input, item));
    const std::int32_t length = item.inputInfo.DurationMs();
    ASSERT_NEAR(length, 3000, 100);
    if (c.truncate)
        std::filesystem::resize_file(input, std::filesystem::file_size(input) / 4);
    if (c.rangeStart >= 0) {
        item.flags |= kItemRange;
        item.rangeStart = c.rangeStart;
        item.rangeEnd = c.rangeEnd;
    }
    if (c.sizeLimit > 0) {
        item.flags |= kItemSizeLimit;
        item.sizeLimit = c.sizeLimit;
    }
    RunSettings settings = Settings("MP3");
    Recorder recorder;
    EXPECT_EQ(RunAll(items, settings, recorder), std::vector<S>{S::Converted});
    const double seconds = test::Probe(item.outputPath).duration;
    ASSERT_GT(seconds, 0);
    EXPECT_EQ(item.ShortOutput(), c.shortOutput) << seconds;
    if (!c.shortOutput) {
        EXPECT_EQ(ConversionRun::ShortOutputText(item), "");
        return;
    }
    EXPECT_LT(seconds, 0.9 * (c.expectedMs < 0 ? length : c.expectedMs) / 1000.0);
    EXPECT_NEAR(item.shortOutputMs, seconds * 1000, 60);
    EXPECT_EQ(item.expectedOutputMs, c.expectedMs < 0 ? length : c.expectedMs);
    EXPECT_EQ(ConversionRun::ShortOutputText(item),
              "The output \"clip.mp3\" lasts " + FormatTime(item.shortOutputMs) +
                  ", less than the expected " + FormatTime(item.expectedOutputMs) +
                  "; the input may end early.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortOutputs,
    testing::Values(ShortCase{"whole_file", false, -1, 0, 0, false, -1},
                    ShortCase{"truncated", true, -1, 0, 0, true, -1},
                    ShortCase{"range_within_the_file", false, 500, 1500, 0, false, 1000},
                    ShortCase{"range_past_the_truncation", true, 0, 2000, 0, true, 2000},
                    ShortCase{"ended_by_the_size_limit", false, -1, 0, 8 * 1024, false, -1},
                    ShortCase{"truncated_under_a_limit_it_never_reached", true, -1, 0,
                              10 * 1024 * 1024, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, TwoJobsGiveTheSameOutputs)
{
    std::vector<ConversionItem> one = Items({"a.mp4", "b.mp4", "c.mp4"});
    std::vector<ConversionItem> two = one;
    RunSettings settings = Settings("MP3");
    Recorder first;
    EXPECT_EQ(RunAll(one, settings, first), (std::vector<S>(3, S::Converted)));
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
    item.preset = PresetOf("MP4");
    item.outputPath = dir.File("out/r.mp4");
    const std::int32_t length = item.inputInfo.DurationMs();
    ASSERT_GT(length, 900);
    item.flags = kItemRange | kItemCrop;
    item.rangeStart = length;  // a start at the end counts as 0
    item.rangeEnd = 0;         // no end: the end of the file
    item.cropLeft = 3;
    item.cropTop = -2;
    item.cropRight = 5;
    item.cropBottom = 0;
    // The run corrects the item once, as it prepares it; the options follow the item.
    RunSettings settings = Settings("MP4");
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    run.Prepare();
    EngineOptions options;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_EQ(item.rangeStart, 0);
    EXPECT_EQ(item.rangeEnd, length);
    EXPECT_EQ(options.start, 0);
    EXPECT_EQ(options.duration, 0);
    EXPECT_EQ((std::vector<int>{item.cropLeft, item.cropTop, item.cropRight, item.cropBottom}),
              (std::vector<int>{2, 0, 4, 0}));
    EXPECT_EQ((std::vector<int>{options.cropLeft, options.cropTop, options.cropRight,
                                options.cropBottom}),
              (std::vector<int>{2, 0, 4, 0}));

    item.rangeStart = 200;
    item.rangeEnd = 700;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_EQ(options.start, 200);
    EXPECT_EQ(options.duration, 500);
    EXPECT_TRUE(options.title.empty());  // tags only with the write-tags flag
}

// The weight of an item in a batch is the media time its options convert, read without
// filling them: the same as FillOptions makes of each range, and neither changes the item.
TEST_F(Run, ConvertedTimeFollowsTheRangeAsTheOptionsDo)
{
    std::vector<ConversionItem> items = Items({"w.mp4"});
    ConversionItem& item = items[0];
    item.preset = PresetOf("MP3");
    const std::int32_t length = item.inputInfo.DurationMs();
    ASSERT_GT(length, 900);
    EXPECT_EQ(ConvertedMs(item), length);  // no range
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {200, 700},  {0, 300},   {300, 0},      {-5, length + 10},
        {length, 0}, {600, 400}, {500, length}, {length - 1, length - 1},
        {0, 0},
    };
    for (const auto& [start, end] : ranges) {
        item.flags = kItemRange;
        item.rangeStart = start;
        item.rangeEnd = end;
        const std::int64_t weight = ConvertedMs(item);
        EXPECT_EQ(item.rangeStart, start);
        EXPECT_EQ(item.rangeEnd, end);
        EngineOptions options;
        ASSERT_EQ(FillOptions(item, options), "");
        EXPECT_EQ(item.rangeStart, start);
        EXPECT_EQ(item.rangeEnd, end);
        const std::int64_t expected =
            options.duration > 0 ? options.duration : length - options.start;
        EXPECT_EQ(weight, expected) << start << "-" << end;
    }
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
    item.flags |= kItemRange;
    item.rangeStart = 300;
    item.rangeEnd = item.inputInfo.DurationMs();
    RunSettings settings = Settings("MP4");
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    run.Prepare();
    EngineOptions options;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_EQ(options.audioInputPath, audio);
    EXPECT_EQ(options.duration, item.inputInfo.DurationMs() - 300);
    EXPECT_EQ(options.map2Input, 1);
    ASSERT_TRUE(run.Start());
    run.Wait();
    ASSERT_EQ(item.state, S::Converted);
    const test::ProbedFile probed = test::Probe(item.outputPath);
    EXPECT_NEAR(probed.duration, 0.7, 0.1);
    ASSERT_NE(probed.First("audio"), nullptr);
    EXPECT_NEAR(probed.First("audio")->duration, 0.7, 0.1);
}

// What the front end does after the run.
class RecordingActions : public AfterRunActions {
public:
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
    dir.Write("in/keep", "");
    std::vector<ConversionItem*> items = {&item};
    RunSettings run;
    run.outputFolder = dir.File("out");
    QDir().mkpath(QString::fromStdString(run.outputFolder));
    run.overwrite = true;

    AppSettings settings;
    RecordingActions actions;
    EXPECT_EQ(FinishRun(settings, run, items, {true, false, false}, actions),
              AfterRun::ShowResults);
    EXPECT_EQ(actions.opened, std::vector<std::string>{run.outputFolder});
    EXPECT_TRUE(settings.overwrite);
    EXPECT_EQ(settings.recentFolders.Slot(0), run.outputFolder);

    run.sameAsInput = true;
    actions.opened.clear();
    EXPECT_EQ(FinishRun(settings, run, items, {true, true, false}, actions), AfterRun::Close);
    EXPECT_EQ(actions.opened, std::vector<std::string>{dir.File("in")});
    EXPECT_TRUE(settings.autoClose);

    actions.opened.clear();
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
