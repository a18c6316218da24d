// pellumar-cli's batch plans as files anybody may have edited or put in the way, run as a
// program with the real engine: an engine line that names other files than its item's, paths
// that are not absolute, FIFOs, devices and files without line ends where a plan is read or
// written, a range given twice, and control characters in what the plan commands print. Each
// is refused with the file named, and nothing is written.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <functional>

#include "core/engine/ArgumentLine.h"
#include "support/CliProcess.h"
#include "support/FileNode.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

using Result = test::ProgramResult;
using test::Lines;

std::string Copy(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

std::string Tone()
{
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 0.5;
    spec.channels = 1;
    spec.audioCodec = "pcm_s16le";
    return test::CachedClip("plan-safety-tone.wav", spec);
}

// An engine line with these tokens after the program's name, quoted as the program quotes.
std::string Line(std::vector<std::string> tokens)
{
    tokens.insert(tokens.begin(), "encoder");
    return JoinArguments(tokens);
}

class PlanSafety : public testing::Test {
protected:
    Result Run(const std::vector<std::string>& arguments) const
    {
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        process.setStandardInputFile(QProcess::nullDevice());
        return test::RunToEnd(process);
    }

    std::string In(const std::string& name) const { return work.File("in/" + name); }
    std::string Out(const std::string& name) const { return work.File("out/" + name); }

    // A plan of the inputs to MP3 into out/, made by the program.
    void MakePlan(const std::vector<std::string>& inputs, int status = 0) const
    {
        fs::create_directories(Out(""));
        std::vector<std::string> arguments = {"--plan", plan, "--format", "MP3"};
        arguments.insert(arguments.end(), {"--output-dir", Out("")});
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const Result r = Run(arguments);
        ASSERT_EQ(r.status, status) << r.err;
    }

    // Changes the plan's line of item `index` as `edit` says, as a user's editor would.
    void EditItem(int index, const std::function<void(QJsonObject& item)>& edit) const
    {
        std::vector<std::string> lines = Lines(test::ReadAll(plan));
        ASSERT_GT(lines.size(), static_cast<std::size_t>(index) + 1);
        std::string& line = lines[static_cast<std::size_t>(index) + 1];
        QJsonObject item = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        edit(item);
        line = QJsonDocument(item).toJson(QJsonDocument::Compact).toStdString();
        std::string text;
        for (const std::string& each : lines)
            text += each + "\n";
        work.Write("batch.plan", text);
    }

    test::TempDir home;
    test::TempDir work;
    std::string plan = work.File("batch.plan");
};

struct LineCase {
    const char* name;
    // The edited engine line, from the item's input and output, a file of the user's and
    // another input.
    std::function<std::string(const std::string& in, const std::string& out,
                              const std::string& mine, const std::string& other)>
        line;
    bool writesInput;  // the line writes the item's input (else the user's file)
};

TEST_F(PlanSafety, AnEngineLineThatHidesAnotherFileInAValueWritesNothing)
{
    const LineCase cases[] = {
        // The last word is the output's name, but the engine writes the word after -y.
        {"output_hidden_behind_a_tag",
         [](const std::string& in, const std::string& out, const std::string& mine,
            const std::string&) {
             return Line({"-i", in, "-f", "mp3", "-vn", "-acodec", "libmp3lame", "-y", mine,
                          "-title", out});
         },
         false},
        // The first "-i" is a tag's value: the engine reads the other input and writes over the
        // item's input, the word that seemed to be read.
        {"input_hidden_behind_a_tag",
         [](const std::string& in, const std::string& out, const std::string&,
            const std::string& other) {
             return Line({"-title", "-i", in, "-i", other, "-f", "mp3", "-vn", "-acodec",
                          "libmp3lame", "-y", "-comment", out});
         },
         true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(plan + ".items");
        fs::remove_all(Out(""));
        const std::string input = Copy(Tone(), In("tone.wav"));
        const std::string other = Copy(Tone(), In("other item.wav"));
        const std::string mine = work.Write("home/u/victim.txt", "the user's notes\n");
        MakePlan({input});
        const std::string output = Out("tone.mp3");
        EditItem(0, [&](QJsonObject& item) {
            item["engine"] = QString::fromStdString(c.line(input, output, mine, other));
        });
        const std::string victim = c.writesInput ? input : mine;
        const test::Node before = test::Look(victim);

        const Result r = Run({"--run-plan", plan, "--item", "0"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(plan + ":2: its \"engine\" line does not read its \"input\" and "
                                    "write its \"output\""),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(test::Look(victim), before);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_FALSE(fs::exists(plan + ".items")) << "refused before anything is written";
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(PlanSafety, AnItemWithItsReplacementAudioIsConvertedFromBoth)
{
    test::ClipSpec spec;
    spec.seconds = 1;
    spec.audioStreams = 0;  // any sound in the output comes from the replacement
    const std::string clip = Copy(test::CachedClip("plan-safety-silent.mp4", spec), In("clip.mp4"));
    const std::string tone = Copy(Tone(), In("voice over.wav"));
    fs::create_directories(Out(""));
    Result r =
        Run({"--plan", plan, "--format", "MP4", "--output-dir", Out(""), "--audio", tone, clip});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(test::ReadAll(plan).find("\"audio\":\"" + tone + "\""), std::string::npos);

    r = Run({"--run-plan", plan, "--item", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::ProbedFile probed = test::Probe(Out("clip.mp4"));
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.Count("video"), 1);
    EXPECT_EQ(probed.Count("audio"), 1);
}

TEST_F(PlanSafety, ARelativeOutputIsRefusedNotWrittenIntoTheTasksFolder)
{
    const std::string input = Copy(Tone(), In("tone.wav"));
    MakePlan({input});
    EditItem(0, [&](QJsonObject& item) {
        item["output"] = "tone.mp3";
        item["engine"] = QString::fromStdString(
            Line({"-i", input, "-f", "mp3", "-vn", "-acodec", "libmp3lame", "-y", "tone.mp3"}));
    });
    const Result r = Run({"--run-plan", plan, "--item", "0"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(plan + ":2: its \"output\" is not an absolute path: \"tone.mp3\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(work.File("tone.mp3")));
    EXPECT_FALSE(fs::exists(plan + ".items"));
}

// Something at a path that is not a plan's file; false when it cannot be made here.
struct Occupant {
    const char* what;
    const char* reason;
    std::function<bool(const test::TempDir& dir, const std::string& path)> make;
};

TEST_F(PlanSafety, FifosAndDevicesAreNeitherReadNorReplaced)
{
    const std::string input = Copy(Tone(), In("tone.wav"));
    const Occupant occupants[] = {
        {"FIFO", "is a FIFO",
         [](const test::TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"link to a FIFO", "is a FIFO",
         [](const test::TempDir& dir, const std::string& p) {
             const std::string fifo = dir.File("fifo");
             return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), p.c_str()) == 0;
         }},
        // Nodes of the test's own: the null device has the size of an empty file, the zero
        // device's reads never end.
        {"null device", "is a device",
         [](const test::TempDir&, const std::string& p) {
             return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }},
        {"zero device", "is a device",
         [](const test::TempDir&, const std::string& p) {
             return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
         }},
    };
    for (const Occupant& occupant : occupants) {
        for (const char* option : {"--plan", "--run-plan", "--plan-status"}) {
            SCOPED_TRACE(std::string(occupant.what) + " with " + option);
            test::TempDir dir;
            const std::string path = dir.File("batch.plan");
            if (!occupant.make(dir, path)) {
                ADD_FAILURE() << "cannot make a " << occupant.what << " (the tests run as root)";
                continue;
            }
            const test::Node before = test::Look(path);
            const std::set<std::string> entries = test::Entries(dir.Path());
            std::vector<std::string> arguments = {option, path};
            if (option == std::string("--plan"))
                arguments.insert(arguments.end(),
                                 {"--format", "MP3", "--output-dir", Out(""), input});
            else if (option == std::string("--run-plan"))
                arguments.insert(arguments.end(), {"--item", "0"});
            fs::create_directories(Out(""));
            const Result r = Run(arguments);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(occupant.reason), std::string::npos) << r.err;
            if (option == std::string("--plan")) {
                EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
            }
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(test::Look(path), before);
            EXPECT_EQ(test::Entries(dir.Path()), entries);
        }
    }
}

TEST_F(PlanSafety, AFileWithoutLineEndsIsRefusedOnceItsBoundIsRead)
{
    // A few GiB without a newline, sparse: it takes no room, and reading it whole would take
    // that much memory.
    const std::string huge = work.Write("huge.plan", "");
    constexpr off_t kSize = off_t{3} << 30;
    ASSERT_EQ(truncate(huge.c_str(), kSize), 0);
    struct stat before {};
    ASSERT_EQ(stat(huge.c_str(), &before), 0);

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--run-plan", huge, "--item", "0"},
          std::vector<std::string>{"--plan-status", huge}}) {
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(huge + ":1: the line is longer than 16 MiB"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(huge + ".items"));
    }
    const std::string input = Copy(Tone(), In("tone.wav"));
    fs::create_directories(Out(""));
    const Result r = Run({"--plan", huge, "--format", "MP3", "--output-dir", Out(""), input});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("will not write the plan over '" + huge +
                         "': it is not a plan; it is left as it is"),
              std::string::npos)
        << r.err;
    struct stat after {};
    ASSERT_EQ(stat(huge.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, kSize);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(PlanSafety, ARangeGivenTwiceIsRefused)
{
    const std::string input = Copy(Tone(), In("tone.wav"));
    MakePlan({input});
    const std::vector<std::string> twice[] = {
        {"--run-plan", plan, "--item", "0", "--item", "0"},
        {"--run-plan", plan, "--items", "0-0", "--item", "0"},
        {"--run-plan", plan, "--item", "0", "--items=0-0"},
    };
    for (const std::vector<std::string>& arguments : twice) {
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--item or --items is given already"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(Out("tone.mp3")));
    EXPECT_FALSE(fs::exists(plan + ".items"));
}

TEST_F(PlanSafety, ControlCharactersOfNamesAndReasonsReachNoTerminal)
{
    // An input named with a command sequence, whose output beside it would be itself: refused
    // when the plan is made, the name in the reason. Another item's reason edited into a
    // terminal's title command and a screen clear.
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 0.5;
    spec.audioCodec = "libmp3lame";
    const std::string named =
        Copy(test::CachedClip("plan-safety.mp3", spec), In("\x1b[31mred.mp3"));
    const std::string other = Copy(Tone(), In("other.wav"));
    const Result made = Run({"--plan", plan, "--format", "MP3", "--same-as-input", named, other});
    EXPECT_EQ(made.status, 1) << "an item is refused\n" << made.err;
    EXPECT_NE(made.err.find("\\x1b[31mred.mp3"), std::string::npos) << made.err;
    EXPECT_EQ(made.err.find('\x1b'), std::string::npos) << made.err;
    EditItem(1, [](QJsonObject& item) {
        item["decision"] = "refuse";
        item.remove("engine");
        item["reason"] = QString::fromUtf8(
            "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
            "31m");
    });

    const Result ran = Run({"--run-plan", plan, "--items", "0-1"});
    const Result status = Run({"--plan-status", plan});
    for (const Result& r : {ran, status}) {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b31m"), std::string::npos)
            << r.err;
        EXPECT_NE(r.out.find("\\x1b[31mred.mp3"), std::string::npos) << r.out;
        for (const std::string* text : {&r.out, &r.err}) {
            EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
            EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
            EXPECT_EQ(text->find("\xc2\x9b"), std::string::npos) << *text;
        }
    }
}

}  // namespace
}  // namespace pellumar
