// The program's window with 10,000 files added at once: how long its event loop stalls while
// the files are dropped on the input page, while all of them are converted to WAV and the
// results page is filled, while the list is cleared and while a folder of them is added. A
// timer on the window's thread fires every 5 ms and stamps each firing (StallMeter); a gap far
// above 5 ms is a stretch in which the window could neither paint nor take input. Goal: no gap
// over 100 ms. Runs the real wizard on the real engines, headless (offscreen platform unless
// QT_QPA_PLATFORM says otherwise), with settings and presets in a temporary folder. Prints the
// figures and writes them into docs/performance.md between the "load-window" markers.
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "LoadFixture.h"
#include "PrivateHome.h"
#include "StallMeter.h"
#include "core/app/AfterRun.h"
#include "core/app/ConverterApp.h"
#include "support/OutputChoice.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CConvertWizard.h"

namespace fs = std::filesystem;
using namespace pellumar;

namespace {

constexpr double kStallLimitMs = 100;

// Opens nothing and powers nothing off.
class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// Turns the event loop until `done` holds (checked every 20 ms) or `limitMs` have passed.
bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

// Turns the event loop for `ms` milliseconds.
void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Phase {
    std::string name;
    double seconds = 0;
    double longestGapMs = 0;
    int stalls = 0;
    double longestBusyGapMs = 0;  // less the time the thread waited for a processor
    int busyStalls = 0;
    bool finished = false;
};

// Measures one phase: `action` is queued into the event loop (so that its own work counts),
// then the loop turns until `done`, and a little longer so that the painting after counts too.
Phase Measure(const std::string& name, const std::function<void()>& action,
              const std::function<bool()>& done, int limitMs)
{
    bench::StallMeter meter;
    meter.Start();
    Idle(50);
    QTimer::singleShot(0, action);
    Phase phase;
    phase.name = name;
    const auto start = bench::StallMeter::Clock::now();
    Idle(1);
    phase.finished = RunUntil(done, limitMs);
    phase.seconds = std::chrono::duration<double>(bench::StallMeter::Clock::now() - start).count();
    Idle(200);
    meter.Stop();
    phase.longestGapMs = meter.LongestGapMs();
    phase.stalls = meter.GapsOver(kStallLimitMs);
    phase.longestBusyGapMs = meter.LongestBusyGapMs();
    phase.busyStalls = meter.BusyGapsOver(kStallLimitMs);
    std::cout << name << ": " << bench::Fixed(phase.seconds, 2) << " s, longest gap "
              << bench::Fixed(phase.longestGapMs, 0) << " ms, " << phase.stalls
              << " gaps over 100 ms; less the wait for a processor: "
              << bench::Fixed(phase.longestBusyGapMs, 0) << " ms, " << phase.busyStalls
              << (phase.finished ? "" : " (did not finish)") << std::endl;
    return phase;
}

std::string Table(const std::vector<Phase>& phases, int files)
{
    std::ostringstream out;
    out << "Measured on " << bench::MachineText()
        << " (a shared machine: other work may have run at the same time), offscreen platform, "
        << files << " files of 0.1 s (WAV, 8 kHz mono).\n\n"
        << "| Phase | Time | Longest gap | Gaps over 100 ms | Longest gap less the wait "
           "for a processor | Such gaps over 100 ms | Goal met |\n"
        << "|---|---:|---:|---:|---:|---:|---|\n";
    for (const Phase& phase : phases) {
        out << "| " << phase.name << " | " << bench::Fixed(phase.seconds, 2) << " s"
            << (phase.finished ? "" : " (did not finish)") << " | "
            << bench::Fixed(phase.longestGapMs, 0) << " ms | " << phase.stalls << " | "
            << bench::Fixed(phase.longestBusyGapMs, 0) << " ms | " << phase.busyStalls << " | "
            << (phase.stalls == 0 && phase.finished ? "yes" : "**no**") << " |\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    int files = 10000;
    bool writeDoc = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-doc") == 0)
            writeDoc = false;
        else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::max(1, std::atoi(argv[++i]));
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path work = bin.parent_path() / "bench-media" / "load-window";
    fs::remove_all(work);
    bench::UsePrivateHome(work / "home");
    const bench::TinyWavFolder inputs(work / "in", files);
    if (!inputs.Ok()) {
        std::cerr << "cannot make the input files in " << inputs.Folder() << "\n";
        return 1;
    }
    const fs::path outputs = work / "out";
    fs::create_directories(outputs);

    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    StartupOptions options;
    options.loadPlayer = true;
    ConverterApp app;
    std::string error;
    if (!app.Startup(options, error)) {
        std::cerr << "cannot start: " << error << "\n";
        return 1;
    }

    std::vector<Phase> phases;
    {
        NoActions actions;
        CConvertWizard wizard(app, actions);
        wizard.resize(1280, 800);
        wizard.show();
        Idle(300);
        CConvertStep1* input = wizard.InputPage();
        const auto rows = [input] { return input->List()->topLevelItemCount(); };

        // A drop of every file on the input page, as a file manager delivers it.
        QMimeData dropped;
        QList<QUrl> urls;
        for (int i = 0; i < files; ++i)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(inputs.File(i).string())));
        dropped.setUrls(urls);
        phases.push_back(Measure(
            "Drop " + std::to_string(files) + " files on the input page",
            [&] {
                // A drag enters the page, then drops where its entering was accepted.
                QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(input, &enter);
                QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton,
                                Qt::NoModifier);
                QApplication::sendEvent(input, &drop);
            },
            [&] { return !input->Adding() && rows() == files; }, 600000));

        // Every file converted to WAV into a folder of its own, then the results page.
        wizard.NextButton()->click();
        CConvertStep2* output = wizard.OutputPage();
        if (wizard.ActivePage() != output || !test::ChooseOutput(output, "Audios", "WAV")) {
            std::cerr << "cannot choose the WAV format on the output page\n";
            return 1;
        }
        output->SameAsInputBox()->setChecked(false);
        output->FolderBox()->setEditText(QString::fromStdString(outputs.string()));
        wizard.ConversionPage()->OpenFolderBox()->setChecked(false);
        wizard.ConversionPage()->CloseBox()->setChecked(false);
        wizard.ConversionPage()->ShutDownBox()->setChecked(false);
        phases.push_back(Measure(
            "Convert " + std::to_string(files) + " files to WAV, then the results page",
            [&] { wizard.NextButton()->click(); },
            [&] { return wizard.ActivePage() == wizard.ResultsPage(); }, 3600000));
        const int converted = wizard.ResultsPage()->List()->topLevelItemCount();
        if (converted != files)
            std::cerr << "the results page lists " << converted << " files\n";

        // Restart, clear the list, and add the folder as the Add Folder command does.
        wizard.NextButton()->click();
        phases.push_back(Measure(
            "Clear the list", [&] { input->ClearAction()->trigger(); }, [&] { return rows() == 0; },
            600000));
        phases.push_back(Measure(
            "Add the folder of " + std::to_string(files) + " files",
            [&] { input->AddPaths({inputs.Folder().string()}, false); },
            [&] { return !input->Adding() && rows() == files; }, 600000));
    }
    app.Shutdown();
    fs::remove_all(outputs);
    fs::remove_all(work / "home");

    const std::string block = Table(phases, files);
    std::cout << "\n" << block;
    if (writeDoc && files == 10000 &&
        !bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                               "load-window", block))
        std::cerr << "docs/performance.md has no load-window markers; figures not written\n";
    return 0;
}
