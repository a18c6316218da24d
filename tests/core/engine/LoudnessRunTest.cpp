// Even loudness in the batch run, on real sounds through the real engine: two albums converted
// two items at once, each meeting the target with its tracks' differences kept; the measuring
// shown as the first part of each item's progress; and Stop while an album is being measured.
// Outputs are measured by the ffmpeg program's EBU R 128 meter.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/ItemOptions.h"
#include "core/input/InputPaths.h"
#include "support/EngineSuite.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// The integrated loudness the ffmpeg program's meter gives the sound of `paths` played one
// after the other.
double Integrated(const std::vector<std::string>& paths)
{
    std::vector<std::string> arguments = {"-c", "", "sh"};
    std::string command = "ffmpeg -nostdin";
    std::string inputs;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        command += " -i \"$" + std::to_string(i + 1) + "\"";
        inputs += "[" + std::to_string(i) + ":a]";
        arguments.push_back(paths[i]);
    }
    arguments[1] = command + " -filter_complex '" + inputs +
                   "concat=n=" + std::to_string(paths.size()) + ":v=0:a=1,ebur128' -f null - 2>&1";
    std::string said;
    if (test::RunProgram("sh", arguments, &said) != 0)
        return NAN;
    const std::size_t summary = said.rfind("Summary:");
    const std::size_t at = said.find("I:", summary == std::string::npos ? 0 : summary);
    return summary == std::string::npos || at == std::string::npos
               ? NAN
               : std::strtod(said.c_str() + at + 2, nullptr);
}

// What the run reports of measuring and progress, per item.
class Recorder : public RunObserver {
public:
    std::function<void(int, bool)> onMeasuring;

    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::No; }
    void ItemStarted(int) override {}
    void ItemFinished(int, ItemState) override {}
    void ItemTotal(int index, std::int64_t ms) override
    {
        std::lock_guard lock(m_mutex);
        totals[index] = ms;
    }
    void ItemPosition(int index, std::int64_t ms) override
    {
        std::lock_guard lock(m_mutex);
        (measuring[index] ? measuringPositions : positions)[index].push_back(ms);
    }
    void ItemStatus(int, const std::string&) override {}
    void ItemMessage(int index, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        messages[index] = text;
    }
    void ItemMeasuring(int index, bool now) override
    {
        {
            std::lock_guard lock(m_mutex);
            measuring[index] = now;
            if (now)
                ++measured[index];
        }
        if (onMeasuring)
            onMeasuring(index, now);
    }
    void RunEnded() override {}

    std::map<int, std::int64_t> totals;
    std::map<int, std::vector<std::int64_t>> measuringPositions;
    std::map<int, std::vector<std::int64_t>> positions;
    std::map<int, std::string> messages;
    std::map<int, bool> measuring;
    std::map<int, int> measured;

private:
    std::mutex m_mutex;
};

class LoudnessRun : public test::EngineSuite {
protected:
    // Sounds of 8 s in folders: (path below the test folder, lavfi source).
    std::vector<ConversionItem> Items(
        const std::vector<std::pair<std::string, std::string>>& sounds)
    {
        std::vector<ConversionItem> items(sounds.size());
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const std::string path = dir.File(sounds[i].first);
            QDir().mkpath(QString::fromStdString(dir.File(FolderOf(sounds[i].first))));
            EXPECT_EQ(test::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                  sounds[i].second + ",atrim=end=8", "-ac", "2",
                                                  "-c:a", "flac", path}),
                      0);
            EXPECT_TRUE(MakeItem(*s_engine, path, items[i])) << path;
        }
        return items;
    }

    static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

    RunSettings Settings()
    {
        RunSettings settings;
        settings.outputFolder = dir.File("out");
        settings.keepFolderStructure = false;
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        OutputFormat* flac = s_catalogue->FindFormat("FLAC");
        settings.preset = flac->Presets()[static_cast<std::size_t>(flac->DefaultPreset())].get();
        settings.loudnessTarget = -18;
        settings.loudnessAlbum = true;
        return settings;
    }

    static std::vector<ConversionItem*> Pointers(std::vector<ConversionItem>& items)
    {
        std::vector<ConversionItem*> pointers;
        for (ConversionItem& item : items)
            pointers.push_back(&item);
        return pointers;
    }

    test::TempDir dir;
};

TEST_F(LoudnessRun, TwoAlbumsAtOnceEachKeepTheirDifferences)
{
    std::vector<ConversionItem> items = Items({
        {"a/a1.flac", "anoisesrc=c=pink:a=0.03:s=1"},
        {"b/b1.flac", "sine=f=300,volume=-10dB"},
        {"a/a2.flac", "anoisesrc=c=pink:a=0.15:s=2"},
        {"b/b2.flac", "sine=f=600,volume=-25dB"},
    });
    RunSettings settings = Settings();
    settings.jobs = 2;
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), settings, recorder);
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    for (const ConversionItem& item : items)
        ASSERT_EQ(item.state, ItemState::Converted) << item.inputPath;
    for (const char* album : {"a", "b"}) {
        SCOPED_TRACE(album);
        const std::string first = dir.File(std::string(album) + "/" + album + "1.flac");
        const std::string second = dir.File(std::string(album) + "/" + album + "2.flac");
        std::vector<std::string> outputs;
        for (const ConversionItem& item : items) {
            if (item.inputPath == first || item.inputPath == second)
                outputs.push_back(item.outputPath);
        }
        ASSERT_EQ(outputs.size(), 2u);
        EXPECT_NEAR(Integrated(outputs), -18, 0.5);
        EXPECT_NEAR(Integrated({outputs[1]}) - Integrated({outputs[0]}),
                    Integrated({second}) - Integrated({first}), 0.5);
    }
    // Each item was measured once, and its measuring took the first fifth of its bar.
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(recorder.measured[index], 1);
        const std::int64_t total = recorder.totals[index];
        ASSERT_GT(total, 0);
        for (const std::int64_t ms : recorder.measuringPositions[index])
            EXPECT_LE(ms, total / 5 + 1);
        ASSERT_FALSE(recorder.positions[index].empty());
        EXPECT_GE(recorder.positions[index].back(), total * 9 / 10);
    }
}

// Silence, and a hiss under EBU R 128's absolute gate, have no loudness to raise: they are
// converted without a gain, not lifted 50 dB to a target.
TEST_F(LoudnessRun, SilenceIsConvertedWithoutAGain)
{
    std::vector<ConversionItem> items = Items({{"quiet/silence.flac", "anullsrc=r=44100"},
                                               {"quiet/deep hiss.flac", "anoisesrc=a=0.0001:s=4"},
                                               {"quiet/hiss.flac", "anoisesrc=a=0.003:s=5"}});
    for (const bool album : {false, true}) {
        SCOPED_TRACE(album ? "album" : "per file");
        RunSettings settings = Settings();
        settings.loudnessAlbum = album;
        settings.overwrite = true;
        Recorder recorder;
        ConversionRun run(*s_engine, Pointers(items), settings, recorder);
        run.Prepare();
        ASSERT_TRUE(run.Start());
        run.Wait();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(items[static_cast<std::size_t>(i)].state, ItemState::Converted)
                << recorder.messages[i];
        EXPECT_EQ(Integrated({items[0].outputPath}), -70);
        EXPECT_EQ(Integrated({items[1].outputPath}), -70);
        // The hiss above the gate still gets its gain.
        EXPECT_NEAR(Integrated({items[2].outputPath}), -18, 0.5);
    }
}

TEST_F(LoudnessRun, StopWhileAnAlbumIsMeasured)
{
    std::vector<ConversionItem> items = Items({
        {"a/1.flac", "anoisesrc=c=pink:a=0.03:s=1"},
        {"a/2.flac", "anoisesrc=c=pink:a=0.15:s=2"},
    });
    Recorder recorder;
    ConversionRun run(*s_engine, Pointers(items), Settings(), recorder);
    recorder.onMeasuring = [&run](int, bool now) {
        if (now)
            run.Stop();
    };
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    EXPECT_EQ(items[0].state, ItemState::Error);
    EXPECT_EQ(items[1].state, ItemState::Waiting);
    EXPECT_EQ(recorder.messages[0], "Stopped.");
    EXPECT_TRUE(QDir(QString::fromStdString(dir.File("out")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
}

}  // namespace
}  // namespace pellumar
