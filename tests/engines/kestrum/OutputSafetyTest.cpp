// What a conversion does to the files around its output: targets that are never replaced,
// files that appear while it converts, names as long as the folder takes, outputs without a
// name that a killed run leaves none of, and, where the file system has no such files, the part
// files that killed runs leave behind and later runs sweep away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "Converter.h"
#include "LeftoverSweep.h"
#include "OutputFile.h"
#include "core/engine/ArgumentLine.h"
#include "support/CliProcess.h"
#include "support/FileNode.h"
#include "support/Media.h"
#include "support/MemoryFuse.h"
#include "support/PrivateMounts.h"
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

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    file.close();
    ASSERT_TRUE(file) << path;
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

// Runs `c` with its target in `folder`.
void CheckAppearing(const AppearCase& c, const std::string& folder)
{
    SCOPED_TRACE(c.name);
    const std::string target = folder + "/out.avi";
    if (c.before != nullptr)
        WriteFile(target, c.before);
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
    EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
}

TEST_P(Appearing, OnlyTheApprovedFileIsReplaced)
{
    CheckAppearing(GetParam(), dir.Path());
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

const AppearCase kAppearCases[] = {
    {"appears_with_y", nullptr, true, WriteTheirs, kAppeared},
    {"appears_without_y", nullptr, false, WriteTheirs, kAppeared},
    {"approved_file_is_swapped", "mine", true, WriteTheirs, kAppeared},
    {"approved_file_stays", "mine", true, [](const std::string&) {}, nullptr},
    {"approved_file_goes", "mine", true,
     [](const std::string& target) { ASSERT_EQ(unlink(target.c_str()), 0); }, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, Appearing, testing::ValuesIn(kAppearCases),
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

// ---- Outputs without a name ---------------------------------------------------------------

// A conversion in a child process: with `hold` halted for good at its first position report,
// its output open, locked and partly written; else left to convert.
class Child {
public:
    Child(const std::string& line, bool hold)
    {
        QStringList arguments;
        if (hold)
            arguments << "--hold";
        arguments << QString::fromStdString(line);
        m_process.start(KESTRUM_CHILD_PATH, arguments);
        m_process.waitForStarted(30000);
        while (hold && !m_process.readAllStandardOutput().contains("converting") &&
               m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(60000);
    }
    ~Child() { Kill(); }

    bool Running() const { return m_process.state() == QProcess::Running; }
    void Kill()
    {
        m_process.kill();  // SIGKILL: the child cannot clean up
        m_process.waitForFinished();
    }

    // Waits until the child's output in `folder`, a file without a name that it holds open,
    // has grown after it was first seen: the conversion is writing its packets. False when the
    // child ended first (or two minutes passed, a guard against a hang only).
    bool WaitUntilWritingUnnamed(const std::string& folder)
    {
        const std::string own = "/proc/" + std::to_string(m_process.processId()) + "/fd/";
        std::uintmax_t first = 0;
        const QDeadlineTimer deadline(120000);
        while (Running() && !deadline.hasExpired()) {
            const std::string path = test::OutputBeingWritten(folder);
            std::error_code error;
            const std::uintmax_t size =
                path.rfind(own, 0) == 0 ? std::filesystem::file_size(path, error) : 0;
            if (!error && size > 0 && first == 0)
                first = size;
            else if (!error && first > 0 && size > first)
                return true;
            m_process.waitForFinished(5);
        }
        return false;
    }

private:
    QProcess m_process;
};

// What a folder holds: each entry's name and what it is.
std::map<std::string, test::Node> Snapshot(const std::string& folder)
{
    std::map<std::string, test::Node> nodes;
    for (const std::string& name : test::Entries(folder))
        nodes.emplace(name, test::Look(folder + "/" + name));
    return nodes;
}

struct KillCase {
    const char* name;
    const char* options;  // the output's format and codecs
    const char* output;   // its name in the folder
    bool replacing;       // a file stands at the output's path, and "-y" lets the run replace it
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

class Killed : public OutputSafety, public testing::WithParamInterface<KillCase> {};

// A run killed while it writes its output (a clip converted for minutes, so the kill always
// meets it under way) leaves its folder exactly as it was: not even a hidden file that a later
// run would have to sweep.
TEST_P(Killed, LeavesTheFolderAsItWas)
{
    const KillCase& c = GetParam();
    if (!test::MakesUnnamedFiles(dir.Path()))
        GTEST_SKIP() << "The file system of " << dir.Path() << " has no files without a name.";
    const std::string input =
        dir.Write("long input.mkv", test::ReadAll(test::LongConversionClip()));
    dir.Write("notes.txt", "mine");
    dir.Write(".hidden", "kept");
    if (c.replacing)
        dir.Write(c.output, "the old output");
    const auto before = Snapshot(dir.Path());

    const std::string line = " encoder -i " + QuotePath(input) + " " + c.options + " -r 25 -y " +
                             QuotePath(dir.File(c.output));
    Child child(line, false);
    ASSERT_TRUE(child.WaitUntilWritingUnnamed(dir.Path())) << "the conversion never wrote";
    EXPECT_EQ(Snapshot(dir.Path()), before) << "the output got a name before it was complete";
    child.Kill();

    EXPECT_EQ(Snapshot(dir.Path()), before);
    EXPECT_EQ(test::OutputBeingWritten(dir.Path()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Killed,
    testing::Values(KillCase{"new_mkv", "-f matroska -vcodec mpeg4", "out.mkv", false},
                    KillCase{"replacing_mp4", "-f mp4 -vcodec mpeg4", "out.mp4", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An output's formats, among them those whose muxers reopen or rewrite the file at the end (MP4
// moves its index to the front; MP3 and Matroska go back to fill in their headers).
struct FormatCase {
    const char* name;
    const char* options;
    const char* extension;
    const char* probed;  // ffprobe's name of the format
};

const FormatCase kFormats[] = {
    {"mp4", "-f mp4 -vcodec mpeg4 -acodec aac", ".mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
    {"mkv", "-f matroska -vcodec mpeg4 -acodec libvorbis", ".mkv", "matroska,webm"},
    {"mp3", "-f mp3 -acodec libmp3lame -vn", ".mp3", "mp3"},
};

// The types of an MP4 file's top-level boxes, in order.
std::vector<std::string> TopLevelBoxes(const std::string& bytes)
{
    std::vector<std::string> types;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        types.push_back(bytes.substr(at + 4, 4));
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        if (size < 8)
            break;
        at += size;
    }
    return types;
}

// Converts into each format in `folder`, new and over an approved file, with the umasks
// given, and checks the output: complete, with the bits any new file gets, the MP4 index in
// front, and no other entry left. `midway` checks the folder while the output is written.
void CheckFormats(const std::string& folder,
                  const std::function<void(const std::string& folder)>& midway)
{
    for (const mode_t mask : {mode_t{022}, mode_t{002}}) {
        const mode_t previous = umask(mask);
        for (const FormatCase& format : kFormats) {
            for (const bool replacing : {false, true}) {
                SCOPED_TRACE(std::string(format.name) + (replacing ? " replacing" : " new") +
                             " umask 0" + std::to_string(mask));
                const std::string target = folder + "/out" + format.extension;
                if (replacing) {
                    WriteFile(target, "old");
                    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
                }
                auto expected = test::Entries(folder);
                const std::string line = " encoder -i " + QuotePath(Clip()) + " " + format.options +
                                         " -y " + QuotePath(target);
                const Outcome run = Convert(line, [&] { midway(folder); });
                ASSERT_EQ(run.result, 0) << Joined(run.messages);
                EXPECT_TRUE(run.midwayRan);
                struct stat info {};
                ASSERT_EQ(stat(target.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
                const test::ProbedFile probed = test::Probe(target);
                EXPECT_EQ(probed.format, format.probed);
                EXPECT_NEAR(probed.duration, 2.0, 0.2);
                if (std::string(format.name) == "mp4") {
                    const auto boxes = TopLevelBoxes(test::ReadAll(target));
                    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
                    EXPECT_LT(moov, std::find(boxes.begin(), boxes.end(), "mdat"))
                        << "the index is not in front";
                }
                expected.insert(target.substr(folder.size() + 1));
                EXPECT_EQ(test::Entries(folder), expected);
                ASSERT_EQ(unlink(target.c_str()), 0);
            }
        }
        umask(previous);
    }
}

// Every format is written to a file without a name, which takes the target's name only when
// complete, with the mode a new file gets (0666 less the umask), also over an approved file.
TEST_F(OutputSafety, OutputsWithoutANameGetTheirsWhenComplete)
{
    if (!test::MakesUnnamedFiles(dir.Path()))
        GTEST_SKIP() << "The file system of " << dir.Path() << " has no files without a name.";
    dir.Write("notes.txt", "mine");
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    CheckFormats(dir.Path(), [&](const std::string& folder) {
        EXPECT_EQ(test::OutputBeingWritten(folder).rfind(own, 0), 0u)
            << "the output is not a file without a name";
        EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
    });
}

// ---- Where the file system has no files without a name -------------------------------------

// A folder on a file system without O_TMPFILE and without rename flags (a FUSE file system
// kept by the test, as a network file system may be): outputs go to locked part files there,
// which the sweep removes when their runs were killed.
class WithoutUnnamedFiles : public OutputSafety {
protected:
    void SetUp() override
    {
        std::string why;
        if (!test::EnterPrivateMountNamespace(why))
            GTEST_SKIP() << "No file system can be mounted here (" << why << ").";
        const std::string mountPoint = dir.File("fuse");
        ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
        m_fuse = std::make_unique<test::MemoryFuse>(mountPoint, dir.Path());
        if (!m_fuse->Mounted())
            GTEST_SKIP() << "No FUSE file system can be mounted here (" << m_fuse->Error() << ").";
        folder = mountPoint + "/out";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_FALSE(test::MakesUnnamedFiles(folder));
    }
    void TearDown() override { m_fuse.reset(); }

    std::string File(const std::string& name) const { return folder + "/" + name; }

    std::string folder;

private:
    std::unique_ptr<test::MemoryFuse> m_fuse;
};

TEST_F(WithoutUnnamedFiles, OutputsGoToPartFiles)
{
    WriteFile(File("notes.txt"), "mine");
    CheckFormats(folder, [](const std::string& folder) {
        const std::vector<std::string> hidden = HiddenEntries(folder);
        ASSERT_EQ(hidden.size(), 1u);
        EXPECT_EQ(hidden[0].rfind(".kestrum-part-", 0), 0u) << hidden[0];
    });
}

// Replacing only the approved file holds without rename flags too: the check and the rename
// are two steps there, and a new name is taken by a link, which fails on a name taken.
TEST_F(WithoutUnnamedFiles, OnlyTheApprovedFileIsReplaced)
{
    for (const AppearCase& c : kAppearCases) {
        CheckAppearing(c, folder);
        unlink(File("out.avi").c_str());
    }
}

TEST_F(WithoutUnnamedFiles, AKilledRunsPartFileIsSweptOnceOld)
{
    Child child(Line(File("killed.avi")), true);
    ASSERT_TRUE(child.Running());
    child.Kill();
    const std::vector<std::string> left = HiddenEntries(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".kestrum-part-", 0), 0u) << left[0];
    EXPECT_EQ(left[0].substr(left[0].size() - 4), ".avi");
    EXPECT_FALSE(Exists(File("killed.avi")));

    // Too young to judge: creating and locking a part file are two steps.
    ASSERT_EQ(Convert(Line(File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(folder), left);

    Backdate(File(left[0]));
    ASSERT_EQ(Convert(Line(File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
    EXPECT_EQ(test::Probe(File("next.avi")).format, "avi");
}

TEST_F(WithoutUnnamedFiles, LiveWritersKeepTheirPartFilesHoweverOld)
{
    // A writer in another process, and one in this process: the sweep runs in this process too,
    // so only a lock of the open file, not of the process, keeps the second one safe.
    Child child(Line(File("other.avi")), true);
    ASSERT_TRUE(child.Running());
    const std::vector<std::string> childs = HiddenEntries(folder);
    ASSERT_EQ(childs.size(), 1u);
    std::string error;
    auto own = kestrum::OutputFile::Create(File("own.avi"), "", error);
    ASSERT_NE(own, nullptr) << error;
    EXPECT_FALSE(own->Unnamed());
    const std::vector<std::string> both = HiddenEntries(folder);
    ASSERT_EQ(both.size(), 2u);
    for (const std::string& name : both)
        Backdate(File(name));

    ASSERT_EQ(Convert(Line(File("next.avi"))).result, 0);
    EXPECT_EQ(HiddenEntries(folder), both);

    child.Kill();
    ASSERT_EQ(Convert(Line(File("next.avi"))).result, 0);
    std::vector<std::string> ownOnly = both;
    std::erase(ownOnly, childs[0]);
    EXPECT_EQ(HiddenEntries(folder), ownOnly);

    own.reset();
    EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
}

// ---- Leftover part files -------------------------------------------------------------------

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
