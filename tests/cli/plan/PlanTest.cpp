// pellumar-cli's batch plans run as a program with the real engine: a plan made with every
// decision up front, items converted by number, range and job array task, reruns that resume,
// outputs the plan did not write left alone, and tasks killed in the middle of an item.
// Outputs are checked with ffprobe.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

using Result = test::ProgramResult;
using test::HasPartFile;
using test::Lines;

std::string Copy(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

std::string Tone(double seconds)
{
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = seconds;
    spec.channels = 1;
    spec.audioCodec = "pcm_s16le";
    return test::CachedClip("plan-tone-" + std::to_string(static_cast<int>(seconds * 10)) + ".wav",
                            spec);
}

// The clip of the item a task is killed in the middle of.
std::string PlannedClip()
{
    test::ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 12;
    return test::CachedClip("plan-640x480-120.mp4", spec);
}

std::int64_t ModifiedNs(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

class Plans : public testing::Test {
protected:
    void Prepare(QProcess& process, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<QString, QString>>& extra = {}) const
    {
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home, extra), work.Path());
        process.setStandardInputFile(QProcess::nullDevice());
    }

    Result Run(const std::vector<std::string>& arguments,
               const std::vector<std::pair<QString, QString>>& extra = {}) const
    {
        QProcess process;
        Prepare(process, arguments, extra);
        return test::RunToEnd(process);
    }

    // The states --plan-status gives, in item order.
    std::vector<std::string> States(int* status = nullptr) const
    {
        const Result r = Run({"--plan-status", plan});
        if (status != nullptr)
            *status = r.status;
        std::vector<std::string> states;
        for (const std::string& line : Lines(r.out))
            states.push_back(line.substr(0, line.find('\t')));
        return states;
    }

    std::string In(const std::string& name) const { return work.File("in/" + name); }
    std::string Out(const std::string& name) const { return work.File("out/" + name); }

    test::TempDir home;
    test::TempDir work;
    std::string plan = work.File("batch.plan");
};

void ExpectAudio(const std::string& path, double seconds)
{
    const test::ProbedFile probed = test::Probe(path);
    ASSERT_TRUE(probed.ok) << path;
    ASSERT_NE(probed.First("audio"), nullptr) << path;
    EXPECT_EQ(probed.First("audio")->codec, "mp3") << path;
    EXPECT_NEAR(probed.duration, seconds, 0.2) << path;
}

TEST_F(Plans, ItemsAreConvertedByNumberRangeOrTaskIdAndEachOnlyOnce)
{
    const double seconds[] = {1.0, 1.5, 0.5, 2.0};
    for (int i = 0; i < 4; ++i)
        Copy(Tone(seconds[i]), In("tone " + std::to_string(i) + ".wav"));
    fs::create_directories(Out(""));
    // Relative paths: the plan holds them absolute, for tasks started anywhere.
    Result r = Run({"--plan", "batch.plan", "--format", "MP3", "--output-dir", "out", "in"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4\n") << "the number of items, for the job array";
    EXPECT_NE(r.err.find("4 to convert, 0 to overwrite, 0 skipped, 0 refused"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(Out(""))) << "a plan converts nothing";
    int status = 0;
    EXPECT_EQ(States(&status), std::vector<std::string>(4, "missing"));
    EXPECT_EQ(status, 1);

    const std::string line1 = "converted\t" + In("tone 1.wav") + "\t" + Out("tone 1.mp3");
    r = Run({"--run-plan", plan, "--item", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{line1});
    r = Run({"--run-plan", plan}, {{"SLURM_ARRAY_TASK_ID", "3"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{"converted\t" + In("tone 3.wav") + "\t" +
                                                     Out("tone 3.mp3")});
    EXPECT_EQ(States(), (std::vector<std::string>{"missing", "done", "missing", "done"}));

    // A range past the end stops at the last item; the items done are not converted again.
    const std::int64_t before = ModifiedNs(Out("tone 1.mp3"));
    r = Run({"--run-plan", plan, "--items", "0-99"}, {{"SLURM_ARRAY_TASK_ID", "2"}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> outcomes;
    for (const std::string& line : Lines(r.out))
        outcomes.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"converted", "done", "converted", "done"}));
    EXPECT_EQ(ModifiedNs(Out("tone 1.mp3")), before);
    EXPECT_EQ(States(&status), std::vector<std::string>(4, "done"));
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 4; ++i)
        ExpectAudio(Out("tone " + std::to_string(i) + ".mp3"), seconds[i]);
}

TEST_F(Plans, ScannedFolderTreesAreKeptInThePlansOutputsUnlessFlat)
{
    const std::string first = Copy(Tone(0.5), In("Ärtist 'one'/Album \"A\"/01.wav"));
    const std::string second = Copy(Tone(0.5), In("Band/01.wav"));
    fs::create_directories(Out(""));
    ASSERT_EQ(
        Run({"--plan", plan, "--format", "MP3", "--output-dir", Out(""), "-s", In("")}).status, 0);
    EXPECT_TRUE(fs::is_empty(Out(""))) << "a plan makes no folder";
    // The run makes the subfolders; one whose name a file holds fails that item alone.
    work.Write("out/Band", "the user's own file");
    const Result r = Run({"--run-plan", plan, "--items", "0-1"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{
                  "failed\t" + second + "\t" + Out("Band/01.mp3"),
                  "converted\t" + first + "\t" + Out("Ärtist 'one'/Album \"A\"/01.mp3")}));
    EXPECT_NE(r.err.find("'" + Out("Band") + "': a file of that name is there"), std::string::npos)
        << r.err;
    ExpectAudio(Out("Ärtist 'one'/Album \"A\"/01.mp3"), 0.5);

    // --flat: both outputs are one, so the later item is skipped when the plan is made.
    const std::string flat = work.File("flat.plan");
    ASSERT_EQ(
        Run({"--plan", flat, "--format", "MP3", "--output-dir", Out(""), "--flat", "-s", In("")})
            .status,
        0);
    const Result status = Run({"--plan-status", flat});
    EXPECT_EQ(Lines(status.out),
              (std::vector<std::string>{"missing\t0\t" + second + "\t" + Out("01.mp3"),
                                        "skipped\t1\t" + first + "\t" + Out("01.mp3")}));
}

struct DecisionCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> decisions;  // in item order: a.flac, a.wav, b.wav, c.mp3
    std::vector<std::string> states;     // after every item ran
};

TEST_F(Plans, EveryDecisionIsMadeWhenThePlanIsMade)
{
    const DecisionCase cases[] = {
        // The first of two items with one output writes it; an existing output is skipped; an
        // output that is an input is refused.
        {"keep",
         {},
         {"convert", "skip", "skip", "refuse"},
         {"done", "skipped", "skipped", "failed"}},
        // The last writer wins, as in a run that replaces outputs.
        {"overwrite",
         {"--overwrite"},
         {"skip", "convert", "overwrite", "refuse"},
         {"skipped", "done", "done", "failed"}},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work.File("in"));
        Copy(Tone(1.0), In("a.flac.wav"));
        fs::rename(In("a.flac.wav"), In("a.flac"));  // a WAV under another name: read by content
        Copy(Tone(1.5), In("a.wav"));
        Copy(Tone(0.5), In("b.wav"));
        const std::string userFile = work.Write("in/b.mp3", "the user's own file");
        Copy(Tone(2.0), In("c.mp3.wav"));
        // c.mp3 is an input whose output, beside it, is itself.
        Copy(test::CachedClip("plan-c.mp3",
                              [] {
                                  test::ClipSpec spec;
                                  spec.video = false;
                                  spec.seconds = 1;
                                  spec.audioCodec = "libmp3lame";
                                  return spec;
                              }()),
             In("c.mp3"));
        fs::remove(In("c.mp3.wav"));

        std::vector<std::string> arguments = {
            "--plan", plan, "--format", "MP3", "--same-as-input", "--filter", "*.wav;*.flac;*.mp3"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(work.File("in"));
        Result r = Run(arguments);
        EXPECT_EQ(r.status, 1) << "an item is refused\n" << r.err;
        EXPECT_EQ(r.out, "4\n");
        std::ifstream file(plan);
        std::string header;
        std::getline(file, header);
        std::vector<std::string> decisions;
        for (std::string line; std::getline(file, line);) {
            const std::size_t at = line.find("\"decision\":\"") + 12;
            decisions.push_back(line.substr(at, line.find('"', at) - at));
        }
        EXPECT_EQ(decisions, c.decisions);
        // Before anything ran, an output that exists is not taken for done.
        EXPECT_EQ(States()[2], c.options.empty() ? "skipped" : "missing");

        r = Run({"--run-plan", plan, "--items", "0-3"});
        EXPECT_EQ(r.status, 1) << "the refused item fails";
        EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
        int status = 0;
        EXPECT_EQ(States(&status), c.states);
        EXPECT_EQ(status, 1);
        ExpectAudio(In("a.mp3"), c.options.empty() ? 1.0 : 1.5);
        if (c.options.empty())
            EXPECT_EQ(test::ReadAll(In("b.mp3")), "the user's own file");
        else
            ExpectAudio(In("b.mp3"), 0.5);
        ExpectAudio(In("c.mp3"), 1.0);  // the input, untouched
        (void)userFile;
    }
}

TEST_F(Plans, AnOutputThePlanDidNotWriteIsLeftAloneAndAChangedOneIsConvertedAgain)
{
    Copy(Tone(1.0), In("one.wav"));
    Copy(Tone(0.5), In("two.wav"));
    fs::create_directories(Out(""));
    ASSERT_EQ(Run({"--plan", plan, "--format", "MP3", "--output-dir", Out(""), In("one.wav"),
                   In("two.wav")})
                  .status,
              0);

    // An attempt that fails (its input went away for a while) writes no output...
    fs::rename(In("one.wav"), In("away.wav"));
    Result r = Run({"--run-plan", plan, "--item", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(States()[0], "failed");
    EXPECT_EQ(Lines(r.err), std::vector<std::string>{"pellumar-cli: " + In("one.wav") + ": \"" +
                                                     In("one.wav") + "\" does not exist."})
        << "the engine's message, once";
    fs::rename(In("away.wav"), In("one.wav"));
    // ...so someone else's file where item 0 writes, made after the plan, is left alone.
    work.Write("out/one.mp3", "made since the plan");
    r = Run({"--run-plan", plan, "--item", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out),
              std::vector<std::string>{"failed\t" + In("one.wav") + "\t" + Out("one.mp3")});
    EXPECT_NE(r.err.find("did not when the plan was made; it is left as it is"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::ReadAll(Out("one.mp3")), "made since the plan");
    r = Run({"--plan-status", plan});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out)[0].substr(0, 7), "failed\t");
    EXPECT_NE(r.err.find("item 0 (" + In("one.wav") + "): the output"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 items: 0 done, 0 skipped, 1 failed, 0 unfinished, 0 changed, "
                         "1 missing."),
              std::string::npos)
        << r.err;

    // Converted, then changed: not done any more, and the plan may write its own output again.
    ASSERT_EQ(Run({"--run-plan", plan, "--item", "1"}).status, 0);
    std::ofstream(Out("two.mp3"), std::ios::app) << "appended";
    EXPECT_EQ(States()[1], "changed");
    r = Run({"--run-plan", plan, "--item", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0].substr(0, 10), "converted\t");
    EXPECT_EQ(States()[1], "done");
    ExpectAudio(Out("two.mp3"), 0.5);
}

// An input cut short after its length was written (a truncated download): converted, named
// short as a run names it, and done; an output its size limit ended is not short.
TEST_F(Plans, AShortOutputIsNamedAndCountsAsDone)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 3;
    const std::string cut = Copy(test::CachedClip("plan-160x120-30.mkv", spec), In("cut.mkv"));
    fs::resize_file(cut, fs::file_size(cut) / 4);
    fs::create_directories(Out(""));
    ASSERT_EQ(Run({"--plan", plan, "--format", "MP3", "--output-dir", Out(""), cut}).status, 0);
    Result r = Run({"--run-plan", plan, "--item", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{"short\t" + cut + "\t" + Out("cut.mp3")});
    EXPECT_NE(r.err.find("pellumar-cli: " + cut + ": The output \"cut.mp3\" lasts 00:00:00."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("less than the expected 00:00:03.0"), std::string::npos) << r.err;
    int status = 0;
    EXPECT_EQ(States(&status), std::vector<std::string>{"done"});
    EXPECT_EQ(status, 0);

    // A whole input cut by the size limit is as short as asked.
    const std::string whole = Copy(test::CachedClip("plan-160x120-30.mkv", spec), In("whole.mkv"));
    ASSERT_EQ(Run({"--plan", plan, "--format", "MP3", "--output-dir", Out(""), "--size-limit", "4",
                   whole})
                  .status,
              0);
    r = Run({"--run-plan", plan, "--item", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0].substr(0, 10), "converted\t");
    EXPECT_LT(test::Probe(Out("whole.mp3")).duration, 2.7);
}

struct KillCase {
    const char* name;
    int signal;
    // Only a process that cannot clean up leaves its temporary file, and only where the file
    // system cannot hold the output as a file without a name.
    bool partFileLeft;
    // The item's state afterwards: a task stopped by SIGTERM (as scancel and a time limit
    // stop it) knows that nothing of its attempt is at the output and leaves no marker; one
    // killed cannot say, and its started marker stays.
    const char* state;
};

// While a task converts an item, a second task on the same item leaves it alone; the claim
// goes with the first task however it ends.
TEST_F(Plans, AKilledTaskLeavesNoOutputAndARerunCompletesTheItem)
{
    const KillCase cases[] = {{"kill", SIGKILL, true, "unfinished"},
                              {"term", SIGTERM, false, "missing"}};
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        Copy(PlannedClip(), In("long.mp4"));
        ASSERT_EQ(Run({"--plan", plan, "--format", "MP4", "--output-dir", Out(""), In("long.mp4")})
                      .status,
                  0);
        // The task that is killed reads, in the planned clip's place, one converted for minutes:
        // it is in the middle of the item whenever the signal comes. The planned clip is put
        // back for the rerun.
        Copy(test::LongConversionClip(), In("long.mp4"));
        QProcess task;
        Prepare(task, {"--run-plan", plan, "--item", "0"});
        task.start();
        ASSERT_TRUE(task.waitForStarted());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!HasPartFile(Out("")) && !task.waitForFinished(2) &&
               std::chrono::steady_clock::now() < limit) {
        }
        ASSERT_TRUE(HasPartFile(Out(""))) << "the item is being converted";
        const Result second = Run({"--run-plan", plan, "--item", "0"});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(Lines(second.out),
                  std::vector<std::string>{"claimed\t" + In("long.mp4") + "\t" + Out("long.mp4")});
        EXPECT_NE(second.err.find("pellumar-cli: item 0 (" + In("long.mp4") +
                                  "): claimed by another task"),
                  std::string::npos)
            << second.err;
        EXPECT_TRUE(HasPartFile(Out(""))) << "the first task goes on";
        ASSERT_EQ(::kill(static_cast<pid_t>(task.processId()), c.signal), 0);
        ASSERT_TRUE(task.waitForFinished(30000));
        if (c.signal == SIGTERM) {
            EXPECT_EQ(task.exitCode(), 1);
            EXPECT_EQ(task.readAllStandardOutput().toStdString().substr(0, 8), "stopped\t");
        }
        EXPECT_FALSE(fs::exists(Out("long.mp4"))) << "no output is ever half written";
        EXPECT_EQ(HasPartFile(Out("")), c.partFileLeft && !test::MakesUnnamedFiles(Out("")));
        EXPECT_EQ(States(), std::vector<std::string>{c.state});

        Copy(PlannedClip(), In("long.mp4"));
        if (c.signal == SIGTERM) {
            // A file the user puts at the output after the stop is the user's.
            work.Write("out/long.mp4", "the user's own file");
            const Result kept = Run({"--run-plan", plan, "--item", "0"});
            EXPECT_EQ(kept.status, 1);
            EXPECT_NE(kept.err.find("it is left as it is"), std::string::npos) << kept.err;
            EXPECT_EQ(test::ReadAll(Out("long.mp4")), "the user's own file");
            fs::remove(Out("long.mp4"));
        }
        const Result r = Run({"--run-plan", plan, "--item", "0"});
        EXPECT_EQ(r.status, 0) << r.err;
        int status = 0;
        EXPECT_EQ(States(&status), std::vector<std::string>{"done"});
        EXPECT_EQ(status, 0);
        const test::ProbedFile probed = test::Probe(Out("long.mp4"));
        ASSERT_TRUE(probed.ok);
        EXPECT_NEAR(probed.duration, 12.0, 0.2);
        EXPECT_EQ(test::CountVideoFrames(Out("long.mp4")), 300);
    }
}

struct ClaimFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

// What is at an item's claim file without being a file (put there by hand or by someone else)
// is not opened for what it is or leads to: the item fails naming it, and nothing is converted.
TEST_F(Plans, AClaimFileThatIsNoFileFailsTheItem)
{
    Copy(Tone(0.5), In("one.wav"));
    fs::create_directories(Out(""));
    ASSERT_EQ(
        Run({"--plan", plan, "--format", "MP3", "--output-dir", Out(""), In("one.wav")}).status, 0);
    const std::string claim = plan + ".items/0.claim";
    const std::string target = work.Write("elsewhere.txt", "someone's file");
    const ClaimFileCase cases[] = {
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
         "is a FIFO"},
        {"link", [&](const std::string& path) { fs::create_symlink(target, path); }, "is a link"},
        {"folder", [](const std::string& path) { fs::create_directory(path); }, "is a folder"},
    };
    for (const ClaimFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(plan + ".items");
        c.make(claim);
        const Result r = Run({"--run-plan", plan, "--item", "0"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.out),
                  std::vector<std::string>{"failed\t" + In("one.wav") + "\t" + Out("one.mp3")});
        EXPECT_NE(r.err.find("cannot claim the item: its claim file '" + claim + "': " + c.reason),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(Out("one.mp3")));
        fs::remove(claim);
    }
    EXPECT_EQ(test::ReadAll(target), "someone's file");
}

struct RefusalCase {
    std::vector<std::string> arguments;
    int status;
    std::string message;
};

TEST_F(Plans, BadCommandLinesAndFilesThatAreNoPlansAreRefused)
{
    Copy(Tone(0.5), In("one.wav"));
    const std::string notes = work.Write("notes.txt", "my notes\n");
    const std::string broken = work.Write("broken.plan", "{\"kind\":\"pellumar-cli plan\"}\n");
    ASSERT_EQ(
        Run({"--plan", plan, "--format", "MP3", "--output-dir", work.Path(), In("one.wav")}).status,
        0);
    const RefusalCase cases[] = {
        {{"--plan", notes, "--format", "MP3", In("one.wav")},
         2,
         "will not write the plan over '" + notes + "': it is not a plan"},
        {{"--plan", work.Path(), "--format", "MP3", In("one.wav")}, 2, "is a folder"},
        {{"--plan", plan, "--format", "MP3"}, 2, "--plan needs --format and files"},
        {{"--plan", plan, "--dry-run", "--format", "MP3", In("one.wav")},
         2,
         "--plan and --dry-run exclude each other"},
        {{"--run-plan", notes, "--item", "0"}, 2, notes + ":1: not a plan of pellumar-cli"},
        {{"--run-plan", broken, "--item", "0"}, 2, broken + ":1: \"version\" is missing"},
        {{"--plan-status", notes}, 2, notes + ":1: not a plan"},
        {{"--run-plan", plan, "--item", "1"}, 2, "the plan has 1 items (0 to 0); item 1 is not"},
        {{"--run-plan", plan}, 2, "--run-plan needs --item N or --items A-B"},
        {{"--run-plan", plan, "--item", "0", In("one.wav")}, 2, "takes no files"},
        {{"--run-plan", plan, "--items", "3-1"}, 2, "the last item comes before the first"},
        {{"--item", "0", "--format", "MP3", In("one.wav")}, 2, "go with --run-plan"},
        {{"--plan-status", plan, "--item", "0"}, 2, "go with --run-plan"},
    };
    for (const RefusalCase& c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::ReadAll(notes), "my notes\n");
    // A task id that is not a number is named with the variable.
    const Result r = Run({"--run-plan", plan}, {{"SLURM_ARRAY_TASK_ID", "x"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("SLURM_ARRAY_TASK_ID is 'x'"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pellumar
