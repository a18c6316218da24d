// A plan made by pellumar-cli run by real cluster engines on this machine: as a Slurm job array
// on a one-node cluster of the test's own (a task killed in the middle of its item, then the
// array submitted again with a range of items per task), by GNU parallel with two slots, and by
// two xargs runners over the same items at once. Every output is checked with ffprobe and the
// plan's status.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/SlurmCluster.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

constexpr int kShortClips = 4;

using test::HasPartFile;
using test::Lines;

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool WaitUntil(const std::function<bool()>& ready, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Cluster : public testing::Test {
protected:
    void SetUp() override
    {
        test::ClipSpec tiny;
        tiny.width = 160;
        tiny.height = 120;
        tiny.seconds = 1;
        for (int i = 0; i < kShortClips; ++i) {
            const std::string clip = test::CachedClip("cluster-160x120-10.mp4", tiny);
            ASSERT_FALSE(clip.empty()) << "the ffmpeg program makes the test clips";
            fs::create_directories(work.File("in"));
            fs::copy_file(clip, In(i));
        }
        fs::create_directories(work.File("out"));
    }

    std::string In(int i) const { return work.File("in/clip " + std::to_string(i) + ".mp4"); }
    std::string Out(int i) const { return work.File("out/clip " + std::to_string(i) + ".mp4"); }

    QProcessEnvironment Environment() const { return test::CliEnvironment(home); }

    // Runs `program` in the work folder with the test's environment and `extra`.
    int Run(const QString& program, const QStringList& arguments, std::string* out = nullptr,
            const QProcessEnvironment& env = {}) const
    {
        QProcess process;
        process.setProcessEnvironment(env.isEmpty() ? Environment() : env);
        process.setWorkingDirectory(QString::fromStdString(work.Path()));
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(240000)) << program.toStdString();
        const std::string err = process.readAllStandardError().toStdString();
        if (out != nullptr)
            *out = process.readAllStandardOutput().toStdString();
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (status != 0)
            std::cerr << program.toStdString() << ": " << err;
        return status;
    }

    // Makes the plan of `inputs` to MP4; returns the number of items it prints.
    std::string MakePlan(const std::vector<std::string>& inputs) const
    {
        QStringList arguments = {"--plan",       QString::fromStdString(plan),
                                 "--format",     "MP4",
                                 "--output-dir", QString::fromStdString(work.File("out"))};
        for (const std::string& input : inputs)
            arguments << QString::fromStdString(input);
        std::string count;
        EXPECT_EQ(Run(PELLUMAR_CLI_PATH, arguments, &count), 0);
        return count;
    }

    // The states --plan-status gives, in item order, and its exit status.
    std::vector<std::string> States(int& status) const
    {
        std::string out;
        status = Run(PELLUMAR_CLI_PATH, {"--plan-status", QString::fromStdString(plan)}, &out);
        std::vector<std::string> states;
        for (const std::string& line : Lines(out))
            states.push_back(line.substr(0, line.find('\t')));
        return states;
    }

    void ExpectConverted(const std::string& output, double seconds) const
    {
        const test::ProbedFile probed = test::Probe(output);
        ASSERT_TRUE(probed.ok) << output;
        EXPECT_NE(probed.First("video"), nullptr) << output;
        EXPECT_NE(probed.First("audio"), nullptr) << output;
        EXPECT_NEAR(probed.duration, seconds, 0.2) << output;
    }

    // The command a task runs: pellumar-cli on the plan, quoted for the shell.
    std::string TaskCommand(const std::string& items) const
    {
        return ShellQuoted(PELLUMAR_CLI_PATH) + " --run-plan " + ShellQuoted(plan) + items;
    }

    test::TempDir home;
    test::TempDir work;
    std::string plan = work.File("batch.plan");
};

TEST_F(Cluster, ASlurmJobArrayConvertsThePlanAndAResubmissionCompletesAKilledTask)
{
    test::SlurmCluster cluster;
    std::string error;
    ASSERT_TRUE(cluster.Start(error)) << error;

    // The last item is killed in the middle.
    test::ClipSpec large;
    large.width = 640;
    large.height = 480;
    large.seconds = 12;
    const std::string planned = test::CachedClip("plan-640x480-120.mp4", large);
    const std::string longClip = work.File("in/long.mp4");
    fs::copy_file(planned, longClip);
    std::vector<std::string> inputs;
    for (int i = 0; i < kShortClips; ++i)
        inputs.push_back(In(i));
    inputs.push_back(longClip);
    ASSERT_EQ(MakePlan(inputs), "5\n");
    // The first array reads, in its planned clip's place, one converted for minutes: its task
    // is in the middle of the item whenever it is killed. The planned clip is put back for the
    // resubmission.
    fs::copy_file(test::LongConversionClip(), longClip, fs::copy_options::overwrite_existing);

    // One item per task, from SLURM_ARRAY_TASK_ID.
    std::string jobId;
    QProcessEnvironment env = cluster.ClientEnvironment(Environment());
    ASSERT_EQ(Run("sbatch",
                  {"--parsable", "--array=0-4", "--output",
                   QString::fromStdString(work.File("task-%a.log")), "--wrap",
                   QString::fromStdString(TaskCommand(""))},
                  &jobId, env),
              0);
    jobId = jobId.substr(0, jobId.find_first_of(";\n"));
    const std::string markers = plan + ".items/";
    // Kill the last task once the other items are done and its item is being written.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int i = 0; i < kShortClips; ++i) {
                if (!fs::exists(markers + std::to_string(i) + ".done"))
                    return false;
            }
            return fs::exists(markers + "4.started") && HasPartFile(work.File("out"));
        },
        std::chrono::seconds(120)))
        << "the job array does not run";
    ASSERT_EQ(cluster.Client("scancel",
                             {"--full", "--signal=KILL", QString::fromStdString(jobId + "_4")}),
              0);
    ASSERT_TRUE(cluster.WaitForIdle(60000));
    // Slurm ends a cancelled task as it ends one at its time limit: SIGTERM, then SIGKILL after
    // KillWait. A task that stopped in time says so, and its item is left with no marker (the
    // engine removed what it wrote); one that had to be killed leaves its started marker.
    const std::vector<std::string> log = Lines(test::ReadAll(work.File("task-4.log")));
    const bool stopped = !log.empty() && log.back().rfind("stopped\t", 0) == 0;
    int status = 0;
    EXPECT_EQ(States(status), (std::vector<std::string>{"done", "done", "done", "done",
                                                        stopped ? "missing" : "unfinished"}));
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(fs::exists(work.File("out/long.mp4"))) << "no output is ever half written";
    fs::copy_file(planned, longClip, fs::copy_options::overwrite_existing);

    // Submitted again with two items per task, as an array of fewer tasks than items does; the
    // done items are passed over.
    std::string resubmitted;
    ASSERT_EQ(Run("sbatch",
                  {"--parsable", "--array=0-2", "--output",
                   QString::fromStdString(work.File("again-%a.log")), "--wrap",
                   QString::fromStdString(TaskCommand(
                       " --items $((SLURM_ARRAY_TASK_ID * 2))-$((SLURM_ARRAY_TASK_ID * 2 + 1))"))},
                  &resubmitted, env),
              0);
    ASSERT_TRUE(cluster.WaitForIdle(120000));
    EXPECT_EQ(States(status), std::vector<std::string>(5, "done"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(
        Lines(test::ReadAll(work.File("again-2.log"))),
        std::vector<std::string>{"converted\t" + longClip + "\t" + work.File("out/long.mp4")});
    EXPECT_EQ(Lines(test::ReadAll(work.File("again-0.log")))[0].substr(0, 5), "done\t");
    for (int i = 0; i < kShortClips; ++i)
        ExpectConverted(Out(i), 1.0);
    ExpectConverted(work.File("out/long.mp4"), 12.0);
    EXPECT_EQ(test::CountVideoFrames(work.File("out/long.mp4")), 300);
    cluster.Stop();
}

TEST_F(Cluster, GnuParallelConvertsThePlanOnTwoSlots)
{
    std::vector<std::string> inputs;
    for (int i = 0; i < kShortClips; ++i)
        inputs.push_back(In(i));
    ASSERT_EQ(MakePlan(inputs), std::to_string(kShortClips) + "\n");
    QStringList arguments = {"-j",          "2",
                             "--will-cite", PELLUMAR_CLI_PATH,
                             "--run-plan",  QString::fromStdString(plan),
                             "--item",      "{}",
                             ":::"};
    for (int i = 0; i < kShortClips; ++i)
        arguments << QString::number(i);
    std::string out;
    ASSERT_EQ(Run("parallel", arguments, &out), 0);
    EXPECT_EQ(Lines(out).size(), static_cast<std::size_t>(kShortClips));
    int status = 0;
    EXPECT_EQ(States(status), std::vector<std::string>(kShortClips, "done"));
    EXPECT_EQ(status, 0);
    for (int i = 0; i < kShortClips; ++i)
        ExpectConverted(Out(i), 1.0);

    // Run again: every item is done already.
    ASSERT_EQ(Run("parallel", arguments, &out), 0);
    for (const std::string& line : Lines(out))
        EXPECT_EQ(line.substr(0, 5), "done\t");
}

// Two runners over the same items at the same time, as an array submitted again while the first
// still runs: every item is converted by one task only, and each other task on it finds it
// claimed (or done) and exits 0 without converting it.
TEST_F(Cluster, TwoRunnersOverTheSameItemsConvertEachItemOnce)
{
    constexpr int kItems = 40;
    std::vector<std::string> inputs;
    std::string numbers;
    for (int i = 0; i < kItems; ++i) {
        if (i >= kShortClips)
            fs::copy_file(In(0), In(i));
        inputs.push_back(In(i));
        numbers += std::to_string(i) + "\n";
    }
    ASSERT_EQ(MakePlan(inputs), std::to_string(kItems) + "\n");
    const std::string items = work.Write("items.txt", numbers);

    // Each runs four tasks at a time, one item each, in the same order: the two meet on
    // nearly every item.
    QProcess runners[2];
    for (QProcess& runner : runners) {
        runner.setProcessEnvironment(Environment());
        runner.setWorkingDirectory(QString::fromStdString(work.Path()));
        runner.setStandardInputFile(QString::fromStdString(items));
        runner.setProgram("xargs");
        runner.setArguments({"-P", "4", "-I", "{}", PELLUMAR_CLI_PATH, "--run-plan",
                             QString::fromStdString(plan), "--item", "{}"});
    }
    for (QProcess& runner : runners)
        runner.start();
    std::map<std::string, int> outcomes;
    std::map<std::string, int> conversions;  // per input
    for (QProcess& runner : runners) {
        ASSERT_TRUE(runner.waitForFinished(240000));
        EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
        const std::string err = runner.readAllStandardError().toStdString();
        EXPECT_EQ(runner.exitCode(), 0) << "every task exits 0\n" << err;
        for (const std::string& line : Lines(runner.readAllStandardOutput().toStdString())) {
            const std::string outcome = line.substr(0, line.find('\t'));
            ++outcomes[outcome];
            if (outcome == "converted")
                ++conversions[line.substr(outcome.size() + 1,
                                          line.rfind('\t') - outcome.size() - 1)];
        }
    }
    for (const auto& [outcome, count] : outcomes)
        EXPECT_TRUE(outcome == "converted" || outcome == "claimed" || outcome == "done") << outcome;
    EXPECT_EQ(outcomes["converted"], kItems);
    EXPECT_EQ(outcomes["claimed"] + outcomes["done"], kItems);
    for (int i = 0; i < kItems; ++i)
        EXPECT_EQ(conversions[In(i)], 1) << In(i);

    // One done marker per item and no failed one, and every output whole.
    std::map<std::string, int> markers;
    for (const auto& entry : fs::directory_iterator(plan + ".items"))
        ++markers[entry.path().extension().string()];
    EXPECT_EQ(markers[".done"], kItems);
    EXPECT_EQ(markers[".failed"], 0);
    EXPECT_EQ(markers[".started"], 0);
    int status = 0;
    EXPECT_EQ(States(status), std::vector<std::string>(kItems, "done"));
    EXPECT_EQ(status, 0);
    for (int i = 0; i < kItems; ++i)
        ExpectConverted(Out(i), 1.0);
}

}  // namespace
}  // namespace pellumar
