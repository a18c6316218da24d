// Several conversions at once in the window, headless: the real conversion page (the run, its
// bridge and the page's display of the batch) on the real engine, offscreen.
//  1. 100 ten-second WAV files to MP3 "Good Quality" with 1, 2 and Auto simultaneous
//     conversions, against `pellumar-cli --jobs 2` over the same files. Goal: 2 and Auto within
//     10% of the command line's time (one at a time is there for reference).
//  2. Auto against fixed counts: on 100 one-second WAV files to MP3 Auto is the fastest choice,
//     and on 8 three-second 720p H.264 clips to MP4 with H.264 it is no slower than 1.
//  3. The batch estimate's error on 24 WAV files of mixed durations (6 to 90 s) to MP3 with
//     two at once: the estimate when 10%, 50% and 90% of the batch is done, against the time the
//     batch then really still took. Goal: within 20% from 10% on.
// The window's time covers making the items (the probe the input page runs when files are
// added) and the run, as the command line's time covers its start-up, probe and run. Prints
// the figures and writes them into docs/performance.md between the "window-run" markers.
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PrivateHome.h"
#include "core/app/AfterRun.h"
#include "core/app/ConverterApp.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/engine/BatchProgress.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/JobCount.h"
#include "core/input/InputPaths.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace fs = std::filesystem;
using namespace pellumar;
using bench::Copies;
using bench::Ffmpeg;
using bench::Fixed;
using bench::Fresh;
using bench::Tone;

namespace {

constexpr double kWindowGoal = 1.10;    // window time / pellumar-cli --jobs 2 time
constexpr double kAutoSlack = 1.05;     // Auto may be this much slower than the best: noise
constexpr double kEstimateGoal = 0.20;  // relative error of the time left

// Opens nothing and powers nothing off.
class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> Clip720p(double seconds)
{
    const std::string length = Fixed(seconds, 1);
    return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=" + length, "-f",
                   "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v",
                   "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                   "-shortest"});
}

const Preset* FindPreset(ConverterApp& app, std::string_view format,
                         const std::function<bool(const Preset&)>& wanted)
{
    OutputFormat* f = app.Catalogue().FindFormat(format);
    if (f == nullptr)
        return nullptr;
    for (const auto& preset : f->Presets()) {
        if (wanted(*preset))
            return preset.get();
    }
    return nullptr;
}

// One run of the window's conversion page.
struct PageRun {
    double seconds = 0;  // making the items and converting them
    int converted = 0;
    int jobs = 0;  // the count the run used
};

// Makes the items of `files` as the input page does, then converts them on the conversion page
// in a bare sheet, `jobs` at once (kAutoJobs: the page applies the rule), replacing outputs.
PageRun ConvertOnPage(ConverterApp& app, const std::vector<fs::path>& files, const Preset& preset,
                      const fs::path& out, int jobs)
{
    PageRun result;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<ConversionItem>> items;
    std::vector<ConversionItem*> pointers;
    for (const fs::path& file : files) {
        auto item = std::make_unique<ConversionItem>();
        if (MakeItem(app.Engine(), file.string(), *item)) {
            pointers.push_back(item.get());
            items.push_back(std::move(item));
        }
    }
    RunSettings settings;
    settings.outputFolder = out.string();
    settings.preset = &preset;
    settings.overwrite = true;
    settings.keepOutputInfo = true;  // as the window's output page asks
    settings.jobs = jobs;
    result.jobs = ResolveJobCount(jobs, pointers, &preset);

    NoActions actions;
    bool finished = false;
    {
        CPropertySheetEx2 sheet;
        sheet.AddPage(new CPropertyPageEx2(QStringLiteral("Start"), QStringLiteral("Start")));
        auto* page = new CConvertStep3(
            app, actions, [&pointers] { return pointers; }, [&settings] { return settings; });
        sheet.AddPage(page);
        sheet.SetActivePage(0);
        sheet.resize(640, 480);
        sheet.show();
        page->OpenFolderBox()->setChecked(false);
        page->CloseBox()->setChecked(false);
        page->ShutDownBox()->setChecked(false);
        QEventLoop loop;
        QObject::connect(page, &CConvertStep3::RunFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        sheet.SetActivePage(1);
        if (!finished)
            loop.exec();
        result.seconds = Since(start);
    }
    for (const ConversionItem* item : pointers)
        result.converted += item->state == ItemState::Converted ? 1 : 0;
    return result;
}

// pellumar-cli over `folder`; its wall time, or a negative number when it failed.
double ConvertWithCli(const fs::path& bin, const fs::path& folder, const fs::path& out,
                      const std::string& jobs)
{
    const auto start = std::chrono::steady_clock::now();
    if (!bench::RunQuietly({(bin / "pellumar-cli").string(), "--format", "MP3", "--preset",
                            "Good Quality", "--output-dir", out.string(), "--overwrite", "--jobs",
                            jobs, folder.string()}))
        return -1;
    return Since(start);
}

// Feeds a BatchProgress from a run's reports, as the conversion page does, and keeps the
// estimate at every position report with the time it was made.
class EstimateRecorder : public RunObserver {
public:
    struct Sample {
        double time;
        double done;  // the batch's part done
        std::optional<double> left;
    };

    explicit EstimateRecorder(const std::vector<std::int64_t>& durations) : m_batch(durations)
    {
        m_batch.Start(0);
    }

    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::Yes; }
    void ItemStarted(int index) override
    {
        std::lock_guard lock(m_mutex);
        m_batch.Started(index);
    }
    void ItemFinished(int index, ItemState state) override
    {
        std::lock_guard lock(m_mutex);
        m_batch.Finished(index, state == ItemState::Converted);
        Note();
    }
    void ItemTotal(int index, std::int64_t ms) override
    {
        std::lock_guard lock(m_mutex);
        m_batch.Total(index, ms);
    }
    void ItemPosition(int index, std::int64_t ms) override
    {
        std::lock_guard lock(m_mutex);
        m_batch.Position(index, ms, Now());
        Note();
    }
    void ItemStatus(int, const std::string&) override {}
    void ItemMessage(int, const std::string&) override {}
    void RunEnded() override {}

    std::vector<Sample> Samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }
    double Now() const { return Since(m_start); }

private:
    void Note()
    {
        const double now = Now();
        m_samples.push_back({now, m_batch.DoneFraction(), m_batch.SecondsLeft(now)});
    }

    mutable std::mutex m_mutex;
    BatchProgress m_batch;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::vector<Sample> m_samples;
};

struct EstimatePoint {
    double at = 0;         // the part of the batch done
    double estimate = -1;  // seconds left as estimated then
    double actual = 0;     // seconds the batch then still took
};

std::string Secs(double seconds)
{
    return Fixed(seconds, 2) + " s";
}

std::string Met(bool met)
{
    return met ? "yes" : "**no**";
}

// 1. The window with 1, 2 and Auto against pellumar-cli --jobs 2.
void WindowAgainstCli(ConverterApp& app, const fs::path& bin, const std::vector<fs::path>& files,
                      const Preset& mp3, const fs::path& out, std::ostream& block)
{
    const fs::path folder = files.front().parent_path();
    ConvertWithCli(bin, folder, Fresh(out), "2");  // warms the page cache and the libraries
    const double cli2 = ConvertWithCli(bin, folder, Fresh(out), "2");
    const std::pair<const char*, int> cases[] = {{"1", 1}, {"2", 2}, {"Auto", kAutoJobs}};
    block << "| " << files.size()
          << " ten-second WAV files to MP3 \"Good Quality\" | Items at once | Wall time | "
             "Against `pellumar-cli --jobs 2` | Goal | Met |\n"
          << "|---|---:|---:|---:|---:|---|\n"
          << "| `pellumar-cli --jobs 2` | 2 | " << Secs(cli2) << " | 1.00x | | |\n";
    for (const auto& [name, jobs] : cases) {
        const PageRun run = ConvertOnPage(app, files, mp3, Fresh(out), jobs);
        const bool all = run.converted == static_cast<int>(files.size());
        const double ratio = run.seconds / cli2;
        const bool goal = jobs != 1;  // one at a time on several cores cannot be
        block << "| the window, Simultaneous conversions: " << name << " | " << run.jobs << " | "
              << Secs(run.seconds) << (all ? "" : " (items failed)") << " | " << Fixed(ratio, 2)
              << "x | " << (goal ? "<= " + Fixed(kWindowGoal, 2) + "x" : "") << " | "
              << (goal ? Met(ratio <= kWindowGoal && all) : "") << " |\n";
    }
}

// 2. Auto against fixed counts: the fastest of them when `fastest`, else no slower than 1.
void AutoAgainstCounts(ConverterApp& app, const std::string& name,
                       const std::vector<fs::path>& files, const Preset& preset,
                       const std::vector<int>& counts, bool fastest, const fs::path& out,
                       std::ostream& block)
{
    ConvertOnPage(app, files, preset, Fresh(out), 1);  // warms the page cache
    double best = 1e30;
    double one = 0;
    for (const int count : counts) {
        const PageRun run = ConvertOnPage(app, files, preset, Fresh(out), count);
        block << "| " << name << " | " << count << " | " << Secs(run.seconds) << " | | |\n";
        best = std::min(best, run.seconds);
        if (count == 1)
            one = run.seconds;
    }
    const PageRun automatic = ConvertOnPage(app, files, preset, Fresh(out), kAutoJobs);
    const double bound = (fastest ? best : one) * kAutoSlack;
    block << "| " << name << " | Auto (" << automatic.jobs << ") | " << Secs(automatic.seconds)
          << " | " << (fastest ? "the fastest" : "no slower than 1") << " (within "
          << Fixed((kAutoSlack - 1) * 100, 0) << "%) | " << Met(automatic.seconds <= bound)
          << " |\n";
}

// 3. The batch estimate at 10%, 50% and 90% of a batch against the true time left.
void EstimateError(ConverterApp& app, const std::vector<fs::path>& files, const Preset& mp3,
                   const fs::path& out, std::ostream& block)
{
    std::vector<std::unique_ptr<ConversionItem>> items;
    std::vector<ConversionItem*> pointers;
    for (const fs::path& file : files) {
        items.push_back(std::make_unique<ConversionItem>());
        MakeItem(app.Engine(), file.string(), *items.back());
        pointers.push_back(items.back().get());
    }
    RunSettings settings;
    settings.outputFolder = Fresh(out).string();
    settings.preset = &mp3;
    settings.overwrite = true;
    settings.jobs = 2;
    std::vector<std::int64_t> durations;
    double mediaSeconds = 0;
    for (const ConversionItem* item : pointers) {
        durations.push_back(ConvertedMs(*item));
        mediaSeconds += static_cast<double>(durations.back()) / 1000.0;
    }
    EstimateRecorder recorder(durations);
    double total = 0;
    {
        ConversionRun run(app.Engine(), pointers, settings, recorder);
        run.Prepare();
        run.Start();
        run.Wait();
        total = recorder.Now();
    }
    const std::vector<EstimateRecorder::Sample> samples = recorder.Samples();
    block << "| " << files.size() << " WAV files of 6 to 90 s (" << Fixed(mediaSeconds, 0)
          << " s in all) to MP3, two at once, " << Secs(total)
          << " | Estimated time left | True time left | Error | Goal | Met |\n"
          << "|---|---:|---:|---:|---:|---|\n";
    for (const double at : {0.10, 0.50, 0.90}) {
        const auto it = std::find_if(samples.begin(), samples.end(), [at](const auto& sample) {
            return sample.done >= at && sample.left.has_value();
        });
        if (it == samples.end()) {
            block << "| at " << Fixed(at * 100, 0) << "% | none | | | | **no** |\n";
            continue;
        }
        const double actual = total - it->time;
        const double error = actual > 0 ? std::abs(*it->left - actual) / actual : 0;
        block << "| at " << Fixed(at * 100, 0) << "% of the batch (" << Secs(it->time) << " in) | "
              << Secs(*it->left) << " | " << Secs(actual) << " | " << Fixed(error * 100, 1)
              << "% | <= " << Fixed(kEstimateGoal * 100, 0) << "% | " << Met(error <= kEstimateGoal)
              << " |\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool writeDoc = true;
    int only = 0;  // --only N: that part alone (the page is then not written)
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-doc") == 0)
            writeDoc = false;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = std::atoi(argv[++i]);
    }
    writeDoc = writeDoc && only == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path media = bin.parent_path() / "bench-media" / "window-run";
    bench::UsePrivateHome(Fresh(media / "home"));
    const std::vector<fs::path> tenSeconds = Copies(media / "wav10", "take", ".wav", 100, Tone(10));
    const std::vector<fs::path> oneSecond = Copies(media / "wav1", "blip", ".wav", 100, Tone(1));
    const std::vector<fs::path> videos =
        Copies(media / "h264-720p", "clip", ".mp4", 8, Clip720p(3));
    // Mixed durations, long and short ones interleaved as a real folder holds them.
    std::vector<fs::path> mixed;
    const double kMixed[] = {6, 90, 15, 30, 60, 9, 45, 24, 75, 12, 36, 18};
    for (int i = 0; i < 24; ++i) {
        const double seconds = kMixed[i % 12];
        const std::string stem = "part-" + std::to_string(i) + "-" + Fixed(seconds, 0) + "s";
        const std::vector<fs::path> one = Copies(media / "mixed", stem, ".wav", 1, Tone(seconds));
        if (one.empty())
            break;
        mixed.push_back(one.front());
    }
    if (tenSeconds.empty() || oneSecond.empty() || videos.empty() || mixed.size() != 24) {
        std::cerr << "cannot make the media in " << media << "\n";
        return 1;
    }

    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    StartupOptions options;
    ConverterApp app;
    std::string error;
    if (!app.Startup(options, error)) {
        std::cerr << "cannot start: " << error << "\n";
        return 1;
    }
    const Preset* mp3 = FindPreset(
        app, "MP3", [](const Preset& p) { return p.settings().name.view() == "Good Quality"; });
    const Preset* h264 = FindPreset(app, "MP4", [](const Preset& p) {
        return p.videoCodec() != nullptr && p.videoCodec()->encoderName == "libx264";
    });
    if (mp3 == nullptr || h264 == nullptr) {
        std::cerr << "cannot find the MP3 \"Good Quality\" or an MP4 H.264 preset\n";
        return 1;
    }

    const fs::path out = media / "out";
    std::ostringstream block;
    block << "Measured on " << bench::MachineText()
          << " (a shared machine: other work may have run at the same time), one run each, "
             "offscreen platform.\n";
    if (only == 0 || only == 1) {
        block << "\n";
        WindowAgainstCli(app, bin, tenSeconds, *mp3, out, block);
    }
    if (only == 0 || only == 2) {
        block << "\n| Batch | Items at once | Wall time | Goal | Met |\n|---|---:|---:|---|---|\n";
        AutoAgainstCounts(app, "100 one-second WAV files to MP3 \"Good Quality\"", oneSecond, *mp3,
                          {1, 2, ProcessorCount() + 1}, true, out, block);
        AutoAgainstCounts(app, "8 three-second 720p H.264 clips to MP4 with H.264", videos, *h264,
                          {1, 2}, false, out, block);
    }
    if (only == 0 || only == 3) {
        block << "\n";
        EstimateError(app, mixed, *mp3, out, block);
    }

    app.Shutdown();
    fs::remove_all(out);
    fs::remove_all(media / "home");
    std::cout << block.str();
    if (writeDoc &&
        !bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                               "window-run", block.str()))
        std::cerr << "docs/performance.md has no window-run markers; figures not written\n";
    return 0;
}
