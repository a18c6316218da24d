// What a conversion does to the files around its output: targets that are never replaced,
// files that appear while it converts, names as long as the folder takes, and the part files
// that killed runs leave behind and later runs sweep away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>

#include "Converter.h"
#include "LeftoverSweep.h"
#include "OutputFile.h"
#include "core/engine/ArgumentLine.h"
#include "support/Media.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/log.h>
}

// Set, the next fsync of this process fails as on a disk that cannot write; the engine is
// linked into this program, so its calls come here.
static std::atomic<bool> g_failNextSync{false};

extern "C" int fsync(int fd)
{
    if (g_failNextSync.exchange(false)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace pellumar {
namespace {

std::string Clip()
{
    return test::CachedClip("output-safety-320x240-2s.mp4", test::ClipSpec{});
}

// A conversion's line as the program builds it: the clip into `output`, "-y" when `overwrite`.
std::string Line(const std::string& output, bool overwrite = true,
                 const std::string& input = Clip())
{
    return " encoder -i " + QuotePath(input) + " -f avi -vcodec mpeg4 -acodec libmp3lame" +
           (overwrite ? " -y " : " ") + QuotePath(output);
}

struct Outcome {
    int result = -1;
    std::vector<std::string> messages;
    bool midwayRan = false;
};

// The run being recorded and the action to take at its first position report (the output is
// open and partly written then); both belong to the thread that converts.
thread_local Outcome* t_outcome = nullptr;
thread_local std::function<void()>* t_midway = nullptr;

int Progress(int code, int value, intptr_t arg)
{
    if (code == KESTRUM_PROGRESS && (value & 0xFFFF) == KESTRUM_VALUE_POSITION &&
        !t_outcome->midwayRan) {
        t_outcome->midwayRan = true;
        if (*t_midway)
            (*t_midway)();
    }
    if (code == KESTRUM_PROGRESS_TEXT && (value & 0xFFFF) == KESTRUM_TEXT_MESSAGE)
        t_outcome->messages.emplace_back(reinterpret_cast<const char*>(arg));
    return 0;
}

Outcome Convert(const std::string& line, std::function<void()> midway = {})
{
    Outcome outcome;
    t_outcome = &outcome;
    t_midway = &midway;
    outcome.result = kestrum::RunConversion(line.c_str(), Progress);
    t_outcome = nullptr;
    t_midway = nullptr;
    return outcome;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& text : texts)
        all += text + "\n";
    return all;
}

// The hidden entries of `folder`: the part files of runs, nothing else in a test's folder.
std::vector<std::string> HiddenEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDir::Name)) {
        if (name.startsWith('.'))
            names.push_back(name.toStdString());
    }
    return names;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Sets the last-written time of `path` (not of a link's target) two minutes back.
void Backdate(const std::string& path)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 120;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class OutputSafety : public testing::Test {
protected:
    static void SetUpTestSuite() { av_log_set_level(AV_LOG_QUIET); }

    test::TempDir dir;
};

// ---- Targets that are not regular files ----------------------------------------------------

struct OddTarget {
    const char* name;
    // Makes the target in `folder` and returns its path.
    std::function<std::string(const std::string& folder)> make;
};

void PrintTo(const OddTarget& c, std::ostream* os)
{
    *os << c.name;
}

class OddTargets : public OutputSafety, public testing::WithParamInterface<OddTarget> {};

TEST_P(OddTargets, AreNeverReplaced)
{
    const std::string target = GetParam().make(dir.Path());
    ASSERT_FALSE(target.empty());
    struct stat before {};
    ASSERT_EQ(lstat(target.c_str(), &before), 0);
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "with -y" : "without -y");
        const Outcome run = Convert(Line(target, overwrite));
        EXPECT_NE(run.result, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], "The output \"" + target +
                                       "\" is not a regular file (a device, pipe or socket); it "
                                       "is not written.");
        struct stat after {};
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OddTargets,
    testing::Values(
        OddTarget{"device", [](const std::string&) { return std::string("/dev/full"); }},
        OddTarget{"fifo",
                  [](const std::string& folder) {
                      const std::string path = folder + "/pipe.avi";
                      return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
                  }},
        OddTarget{"socket",
                  [](const std::string& folder) {
                      const std::string path = folder + "/socket.avi";
                      sockaddr_un address{};
                      address.sun_family = AF_UNIX;
                      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
                      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                      const bool bound =
                          bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                      close(fd);
                      return bound ? path : std::string();
                  }},
        OddTarget{"link_to_device",
                  [](const std::string& folder) {
                      const std::string path = folder + "/null.avi";
                      return symlink("/dev/null", path.c_str()) == 0 ? path : std::string();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files that appear while converting ----------------------------------------------------

struct AppearCase {
    const char* name;
    const char* before;  // the target's content when the run starts; null: no file
    bool overwrite;
    // What another program does to the target while the run converts.
    std::function<void(const std::string& target)> meanwhile;
    const char* message;  // null: the run succeeds and its output is at the target
};

void PrintTo(const AppearCase& c, std::ostream* os)
{
    *os << c.name;
}

class Appearing : public OutputSafety, public testing::WithParamInterface<AppearCase> {};

TEST_P(Appearing, OnlyTheApprovedFileIsReplaced)
{
    const AppearCase& c = GetParam();
    const std::string target = dir.File("out.avi");
    if (c.before != nullptr)
        dir.Write("out.avi", c.before);
    const Outcome run = Convert(Line(target, c.overwrite), [&] { c.meanwhile(target); });
    ASSERT_TRUE(run.midwayRan);
    if (c.message == nullptr) {
        EXPECT_EQ(run.result, 0) << Joined(run.messages);
        EXPECT_EQ(test::Probe(target).format, "avi");
    } else {
        EXPECT_NE(run.result, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], "\"" + target + "\" " + c.message);
        EXPECT_EQ(test::ReadAll(target), "theirs");
    }
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
}

void WriteTheirs(const std::string& target)
{
    const std::string other = target + ".other";
    FILE* file = std::fopen(other.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("theirs", file);
    std::fclose(file);
    ASSERT_EQ(std::rename(other.c_str(), target.c_str()), 0);
}

const char* const kAppeared = "appeared while converting and is not replaced.";

INSTANTIATE_TEST_SUITE_P(
    Cases, Appearing,
    testing::Values(
        AppearCase{"appears_with_y", nullptr, true, WriteTheirs, kAppeared},
        AppearCase{"appears_without_y", nullptr, false, WriteTheirs, kAppeared},
        AppearCase{"approved_file_is_swapped", "mine", true, WriteTheirs, kAppeared},
        AppearCase{"approved_file_stays", "mine", true, [](const std::string&) {}, nullptr},
        AppearCase{"approved_file_goes", "mine", true,
                   [](const std::string& target) { ASSERT_EQ(unlink(target.c_str()), 0); },
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Long names ----------------------------------------------------------------------------

struct NameCase {
    const char* name;
    std::size_t inputLength;  // bytes of the file names, extensions included
    std::string outputName;
    bool fits;  // the folder takes the output's name: the run succeeds
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongNames : public OutputSafety, public testing::WithParamInterface<NameCase> {};

TEST_P(LongNames, FitWhenTheFolderTakesThem)
{
    const NameCase& c = GetParam();
    const std::string input =
        dir.Write(std::string(c.inputLength - 4, 'i') + ".mp4", test::ReadAll(Clip()));
    const std::string output = dir.File(c.outputName);
    const Outcome run = Convert(Line(output, true, input));
    if (c.fits) {
        EXPECT_EQ(run.result, 0) << Joined(run.messages);
        EXPECT_EQ(test::Probe(output).format, "avi");
    } else {
        EXPECT_NE(run.result, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], "The name \"" + c.outputName + "\" is too long: it has " +
                                       std::to_string(c.outputName.size()) +
                                       " bytes, and the folder \"" + dir.Path() +
                                       "\" takes names of at most 255.");
        EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files).size(), 1);
    }
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongNames,
    testing::Values(NameCase{"name_250", 250, std::string(246, 'o') + ".avi", true},
                    NameCase{"name_255", 255, std::string(251, 'o') + ".avi", true},
                    // An extension too long to keep on the part file's name.
                    NameCase{"long_extension", 250, "o." + std::string(253, 'e'), true},
                    NameCase{"name_256", 250, std::string(252, 'o') + ".avi", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- An output that cannot reach the disk ----------------------------------------------------

// The file an overwrite replaces goes only once its replacement is on the disk: when that
// fails, the run fails with a message, the old file stays and no part file is left.
TEST_F(OutputSafety, AnOutputThatCannotReachTheDiskReplacesNothing)
{
    const std::string target = dir.Write("out.avi", "old");
    g_failNextSync = true;
    const Outcome failed = Convert(Line(target));
    EXPECT_FALSE(g_failNextSync.load()) << "the output was not synced before the replacement";
    EXPECT_NE(failed.result, 0);
    ASSERT_EQ(failed.messages.size(), 1u);
    EXPECT_EQ(failed.messages[0], "\"" + target +
                                      "\" could not be written to the disk (Input/output error); "
                                      "the file there is kept.");
    EXPECT_EQ(test::ReadAll(target), "old");
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});

    ASSERT_EQ(Convert(Line(target)).result, 0);
    EXPECT_EQ(test::Probe(target).format, "avi");
}

// ---- Part files of killed runs -------------------------------------------------------------

// A conversion in a child process, halted midway with its output open and locked.
class HaltedChild {
public:
    explicit HaltedChild(const std::string& line)
    {
        m_process.start(KESTRUM_CHILD_PATH, {"--hold", QString::fromStdString(line)});
        m_process.waitForStarted(30000);
        while (!m_process.readAllStandardOutput().contains("converting") &&
               m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(60000);
    }
    ~HaltedChild() { Kill(); }

    bool Halted() const { return m_process.state() == QProcess::Running; }
    void Kill()
    {
        m_process.kill();  // SIGKILL: the child cannot clean up
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

TEST_F(OutputSafety, AKilledRunsPartFileIsSweptOnceOld)
{
    HaltedChild child(Line(dir.File("killed.avi")));
    ASSERT_TRUE(child.Halted());
    child.Kill();
    const std::vector<std::string> left = HiddenEntries(dir.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".kestrum-part-", 0), 0u) << left[0];
    EXPECT_EQ(left[0].substr(left[0].size() - 4), ".avi");
    EXPECT_FALSE(Exists(dir.File("killed.avi")));

    // Too young to judge: creating and locking a part file are two steps.
    ASSERT_EQ(Convert(Line(dir.File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(dir.Path()), left);

    Backdate(dir.File(left[0]));
    ASSERT_EQ(Convert(Line(dir.File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
    EXPECT_EQ(test::Probe(dir.File("next.avi")).format, "avi");
}

TEST_F(OutputSafety, LiveWritersKeepTheirPartFilesHoweverOld)
{
    // A writer in another process, and one in this process: the sweep runs in this process too,
    // so only a lock of the open file, not of the process, keeps the second one safe.
    HaltedChild child(Line(dir.File("other.avi")));
    ASSERT_TRUE(child.Halted());
    const std::vector<std::string> childs = HiddenEntries(dir.Path());
    ASSERT_EQ(childs.size(), 1u);
    std::string error;
    auto own = kestrum::OutputFile::Create(dir.File("own.avi"), "", error);
    ASSERT_NE(own, nullptr) << error;
    const std::vector<std::string> both = HiddenEntries(dir.Path());
    ASSERT_EQ(both.size(), 2u);
    for (const std::string& name : both)
        Backdate(dir.File(name));

    ASSERT_EQ(Convert(Line(dir.File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(dir.Path()), both);

    child.Kill();
    ASSERT_EQ(Convert(Line(dir.File("next.avi"))).result, 0);
    std::vector<std::string> ownOnly = both;
    std::erase(ownOnly, childs[0]);
    EXPECT_EQ(HiddenEntries(dir.Path()), ownOnly);

    own.reset();
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
}

// A batch of thousands of outputs into one folder would read the whole folder for each:
// a folder of many entries is read at most once a minute, when any part file it found too
// young has had time to age (a small folder is read every time, as the tests above show).
TEST_F(OutputSafety, ALargeFolderIsReadAtMostOnceAMinute)
{
    for (std::size_t i = 0; i < kestrum::kSmallFolderEntries; ++i)
        dir.Write("take-" + std::to_string(i) + ".mp3", "");
    const auto leftover = [&](const std::string& name) { Backdate(dir.Write(name, "left")); };
    const auto start = std::chrono::steady_clock::now();
    leftover(".kestrum-part-aB3dE9.avi");
    kestrum::SweepLeftovers(dir.Path(), start);
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});

    leftover(".kestrum-part-Zz0099.avi");
    kestrum::SweepLeftovers(dir.Path(), start + std::chrono::seconds(59));
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{".kestrum-part-Zz0099.avi"});
    kestrum::SweepLeftovers(dir.Path(), start + std::chrono::seconds(61));
    EXPECT_EQ(HiddenEntries(dir.Path()), std::vector<std::string>{});
}

TEST_F(OutputSafety, OnlyExactPartFileNamesAreSwept)
{
    const std::string elsewhere = dir.Write("sub/.kestrum-part-Lnk456.avi", "elsewhere");
    struct Entry {
        std::string name;
        std::function<void(const std::string& path)> make;
        bool swept;
    };
    const auto file = [](const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    };
    const auto linkTo = [](const std::string& target) {
        return [target](const std::string& path) {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        };
    };
    const std::vector<Entry> entries = {
        {".kestrum-part-aB3dE9.avi", file, true},
        {".kestrum-part-Zz0099", file, true},  // a target without an extension
        {".kestrum-part-aB3dE9.mp4a", file, true},
        {".kestrum-part-aB3dE.avi", file, false},    // five random characters
        {".kestrum-part-aB3dE9x.avi", file, false},  // seven
        {".kestrum-part-aB3d-9.avi", file, false},
        {".kestrum-part-aB3dE9.avi.bak", file, false},
        {".kestrum-part-aB3dE9.abcdefghijk", file, false},  // longer than any kept extension
        {".kestrum-part-aB3dE9.", file, false},
        {".kestrum-part-aB3dE9.a-b", file, false},
        {".kestrum-partaB3dE9x.avi", file, false},
        {"kestrum-part-aB3dE9.avi", file, false},  // not hidden
        {".Kestrum-part-aB3dE9.avi", file, false},
        {".kestrum-part-Lnk123.avi", linkTo(elsewhere), false},
        {".kestrum-part-Lnk789.avi", linkTo("/nonexistent"), false},
        {".kestrum-part-Dir123.avi",
         [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, false},
        {".kestrum-part-Pip123.avi",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
    };
    for (const Entry& entry : entries) {
        entry.make(dir.File(entry.name));
        Backdate(dir.File(entry.name));
    }
    Backdate(elsewhere);

    ASSERT_EQ(Convert(Line(dir.File("next.avi"))).result, 0);
    for (const Entry& entry : entries)
        EXPECT_EQ(Exists(dir.File(entry.name)), !entry.swept) << entry.name;
    EXPECT_EQ(test::ReadAll(elsewhere), "elsewhere");
}

}  // namespace
}  // namespace pellumar
