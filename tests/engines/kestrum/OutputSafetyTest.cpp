// What a conversion does to the files around its output: targets that are never replaced and
// files that appear while it converts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <cstdio>
#include <functional>
#include <ostream>

#include "Converter.h"
#include "engine/ArgumentLine.h"
#include "support/Media.h"
#include "support/TempDir.h"

extern "C" {
#include <libavutil/log.h>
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

}  // namespace
}  // namespace pellumar
