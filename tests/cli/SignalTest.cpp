// pellumar-cli stopped by `timeout`, which sends its signal to the program and then to the
// program's process group, the program included: two signals within moments, sometimes taken
// as one by the kernel and sometimes not. They are one request to stop, so every run stops the
// soft way: the summary on standard output, no partial output left, the status `timeout` gives
// for a program that stopped by itself. Many runs of each form, a few at a time per core.
#include <sched.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

// One way of running the program under `timeout`.
struct TimeoutForm {
    std::vector<std::string> options;  // timeout's, up to its duration
    int signal;
    bool preserveStatus;
};

const TimeoutForm kForms[] = {
    {{"-s", "INT", "2"}, SIGINT, false},
    {{"-s", "TERM", "2"}, SIGTERM, false},
    {{"--preserve-status", "-s", "INT", "2"}, SIGINT, true},
    {{"--preserve-status", "-s", "TERM", "2"}, SIGTERM, true},
};

constexpr int kRunsEachForm = 16;

std::string Describe(const TimeoutForm& form)
{
    std::string text = "timeout";
    for (const std::string& option : form.options)
        text += " " + option;
    return text;
}

// How many runs go at once: two per core the test may use, at least four. Each run must be
// converting when `timeout` signals it two seconds after its start.
std::size_t RunsAtOnce()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    return static_cast<std::size_t>(std::clamp(2 * count, 4, 32));
}

// One run under `timeout`: its own output folder and files for the two streams.
struct TimedRun {
    const TimeoutForm* form = nullptr;
    std::string folder;
    std::string outFile;
    std::string errFile;
    QProcess process;
};

// How a run ended.
enum class Ending {
    Soft,     // stopped by the signal the soft way
    TooSoon,  // the signal came before the program took the stop signals: nothing to check
    Wrong,
};

class StoppedByTimeout : public testing::Test {
protected:
    void SetUp() override
    {
        clip = test::LongConversionClip();
        ASSERT_FALSE(clip.empty()) << "the ffmpeg program makes the test clips";
        timeout = QStandardPaths::findExecutable(QStringLiteral("timeout"));
        ASSERT_FALSE(timeout.isEmpty()) << "timeout(1) is needed";
    }

    // Starts run number `number` of `form`.
    std::unique_ptr<TimedRun> Start(const TimeoutForm& form, int number) const
    {
        auto run = std::make_unique<TimedRun>();
        run->form = &form;
        const std::string name = "run-" + std::to_string(number);
        run->folder = work.File(name + "/out");
        fs::create_directories(run->folder);
        run->outFile = work.File(name + "/stdout");
        run->errFile = work.File(name + "/stderr");

        std::vector<std::string> arguments = form.options;
        for (const char* argument :
             {PELLUMAR_CLI_PATH, "--format", "MP4", "--output-dir", run->folder.c_str()})
            arguments.emplace_back(argument);
        arguments.push_back(clip);
        test::PrepareProgram(run->process, timeout, arguments, test::CliEnvironment(home),
                             work.Path());
        run->process.setStandardInputFile(QProcess::nullDevice());
        run->process.setStandardOutputFile(QString::fromStdString(run->outFile));
        run->process.setStandardErrorFile(QString::fromStdString(run->errFile));
        run->process.start();
        return run;
    }

    // Waits for `run` to end and tells how it did; a failure says what was wrong.
    Ending Finish(TimedRun& run) const
    {
        const std::string form = Describe(*run.form);
        if (!run.process.waitForStarted() || !run.process.waitForFinished(240000)) {
            ADD_FAILURE() << form << ": did not end";
            run.process.kill();
            run.process.waitForFinished();
            return Ending::Wrong;
        }
        const int status =
            run.process.exitStatus() == QProcess::NormalExit ? run.process.exitCode() : -1;
        const std::string out = test::ReadAll(run.outFile);
        const std::string err = test::ReadAll(run.errFile);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(run.folder))
            left.push_back(entry.path().filename().string());

        // A run that never took the stop signals was ended by the first of them at once, before
        // it wrote anything; under `timeout`, the status is the timeout's then.
        const int timedOut = run.form->preserveStatus ? 128 + run.form->signal : 124;
        if (out.empty() && err.empty() && left.empty() && status == timedOut)
            return Ending::TooSoon;

        const std::string output = run.folder + "/" + fs::path(clip).stem().string() + ".mp4";
        const std::vector<std::string> lines = test::Lines(out);
        const bool summary =
            lines == std::vector<std::string>{"stopped\t" + clip + "\t" + output} ||
            lines == std::vector<std::string>{"not started\t" + clip + "\t" + output};
        const int stopped = run.form->preserveStatus ? 1 : 124;
        const bool soft = summary && status == stopped && left.empty() &&
                          err.find("quitting") == std::string::npos &&
                          err.find("Stopped: ") != std::string::npos;
        if (soft)
            return Ending::Soft;
        ADD_FAILURE() << form << ": status " << status << " (" << stopped << " expected), "
                      << left.size() << " files left in " << run.folder << "\nstdout:\n"
                      << out << "stderr:\n"
                      << err;
        return Ending::Wrong;
    }

    std::string clip;
    QString timeout;
    test::TempDir home;
    test::TempDir work;
};

// Every form, kRunsEachForm times, the runs of the forms mixed. A run the signal met before the
// program took the stop signals (a start slowed by a loaded machine) shows nothing either way
// and is run again, a few times at most.
TEST_F(StoppedByTimeout, EachRunStopsTheSoftWay)
{
    std::vector<const TimeoutForm*> waiting;
    for (int i = 0; i < kRunsEachForm; ++i) {
        for (const TimeoutForm& form : kForms)
            waiting.push_back(&form);
    }
    const std::size_t total = waiting.size();
    const std::size_t atOnce = RunsAtOnce();
    std::size_t started = 0;
    std::size_t soft = 0;
    std::size_t tooSoon = 0;
    while (!waiting.empty() && started < 2 * total) {
        std::vector<std::unique_ptr<TimedRun>> runs;
        while (!waiting.empty() && runs.size() < atOnce) {
            runs.push_back(Start(*waiting.back(), static_cast<int>(started++)));
            waiting.pop_back();
        }
        for (const auto& run : runs) {
            switch (Finish(*run)) {
                case Ending::Soft:
                    ++soft;
                    break;
                case Ending::TooSoon:
                    ++tooSoon;
                    waiting.push_back(run->form);
                    break;
                case Ending::Wrong:
                    break;
            }
        }
    }
    EXPECT_EQ(soft, total) << tooSoon << " runs met by the signal before they took it";
}

}  // namespace
}  // namespace pellumar
