// pellumar-cli's own files when the disk fails under it: a plan written over an earlier plan on
// a full file system, or with the disk failing its flush, fails with the file and the reason
// and leaves the earlier plan as it was; a plan's item whose markers do not fit fails naming the
// marker and the reason, never looks done, and a rerun once there is room finishes it. The file
// system is a small tmpfs in a mount namespace of the test's own (the program inherits it); the
// failing flush comes from the interposer preloaded into the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/FileNode.h"
#include "support/Media.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

std::string Tone()
{
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 1;
    spec.channels = 1;
    spec.audioCodec = "pcm_s16le";
    return test::CachedClip("full-disk-tone.wav", spec);
}

// Fills the file system of `folder` up, but for `pagesLeft` pages of memory.
void FillUp(const std::string& folder, long pagesLeft = 0)
{
    const std::string filler = folder + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Each page cut off the end frees one, whatever the size of the last block written.
    const off_t size = lseek(fd, 0, SEEK_END);
    ASSERT_EQ(ftruncate(fd, std::max<off_t>(0, size - pagesLeft * sysconf(_SC_PAGESIZE))), 0);
    close(fd);
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!test::EnterPrivateMountNamespace(why))
            GTEST_SKIP() << "no mount namespace here: " << why;
        m_mountPoint = m_work.File("small");
        std::filesystem::create_directory(m_mountPoint);
        std::filesystem::create_directory(m_work.File("out"));
        m_tmpfs = std::make_unique<test::SmallTmpfs>(m_mountPoint, 256 * 1024);
        ASSERT_TRUE(m_tmpfs->Mounted()) << m_tmpfs->Error();
        m_plan = m_mountPoint + "/batch.plan";
        const test::ProgramResult made = MakePlan();
        ASSERT_EQ(made.status, 0) << made.err;
        m_before = test::Look(m_plan);
        ASSERT_FALSE(m_before.bytes.empty());
    }

    test::ProgramResult MakePlan(const std::vector<std::pair<QString, QString>>& extra = {})
    {
        QProcess process;
        test::PrepareProgram(
            process, QStringLiteral(PELLUMAR_CLI_PATH),
            {"--plan", m_plan, "--format", "MP3", "--output-dir", m_work.File("out"), Tone()},
            test::CliEnvironment(m_home, extra), m_work.Path());
        return test::RunToEnd(process);
    }

    test::ProgramResult Run(const std::vector<std::string>& arguments)
    {
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(m_home), m_work.Path());
        return test::RunToEnd(process);
    }

    void ExpectEarlierPlanKept(const test::ProgramResult& r, const std::string& reason)
    {
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("cannot write the plan to '" + m_plan + "': " + reason),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(test::Look(m_plan).bytes, m_before.bytes);
        EXPECT_EQ(test::Look(m_plan).inode, m_before.inode);
    }

    test::TempDir m_home;
    test::TempDir m_work;
    std::string m_mountPoint;
    std::unique_ptr<test::SmallTmpfs> m_tmpfs;
    std::string m_plan;
    test::Node m_before;
};

TEST_F(FullDisk, APlanOverAPlanOnAFullFileSystemKeepsTheEarlierPlan)
{
    FillUp(m_mountPoint);
    ExpectEarlierPlanKept(MakePlan(), "No space left on device");
    EXPECT_EQ(test::Entries(m_mountPoint), (std::set<std::string>{"batch.plan", "filler"}));
}

TEST_F(FullDisk, APlanWhoseFlushFailsKeepsTheEarlierPlan)
{
    ExpectEarlierPlanKept(
        MakePlan({{"LD_PRELOAD", PELLUMAR_FAILING_IO},
                  {"PELLUMAR_FAIL_IO_CALL", "fsync"},
                  {"PELLUMAR_FAIL_IO_PATH", QString::fromStdString(m_mountPoint)}}),
        "Input/output error");
    EXPECT_EQ(test::Entries(m_mountPoint), std::set<std::string>{"batch.plan"});
}

struct MarkerCase {
    const char* name;
    long pagesLeft;                     // on the plan's file system when the item runs
    std::vector<std::string> messages;  // after "pellumar-cli: <input>: "
    bool converted;                     // whether the output was written
    const char* state;                  // the item's state afterwards
};

// The markers are one page each: with none left the started marker does not fit, and nothing
// is converted; with one the item converts, but its done marker does not fit, and the item is
// not done: a rerun converts it again over the output it wrote.
TEST_F(FullDisk, AnItemWhoseMarkerDoesNotFitFailsAndIsNeverDone)
{
    const std::string markers = m_plan + ".items/";
    const MarkerCase cases[] = {
        {"started",
         0,
         {"cannot write the marker '" + markers + "0.started': No space left on device",
          "cannot write the marker '" + markers + "0.failed': No space left on device"},
         false,
         "missing"},
        {"done",
         1,
         {"converted, but cannot write the marker '" + markers +
              "0.done': No space left on device; the item is not done (run it again)",
          "cannot write the marker '" + markers + "0.failed': No space left on device"},
         true,
         "unfinished"},
    };
    const std::string input = Tone();
    const std::string output = m_work.File("out/full-disk-tone.mp3");
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(output);
        FillUp(m_mountPoint, c.pagesLeft);
        test::ProgramResult r = Run({"--run-plan", m_plan, "--item", "0"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(test::Lines(r.out), std::vector<std::string>{"failed\t" + input + "\t" + output});
        std::vector<std::string> expected;
        for (const std::string& message : c.messages)
            expected.push_back("pellumar-cli: " + input + ": " + message);
        EXPECT_EQ(test::Lines(r.err), expected);
        EXPECT_EQ(std::filesystem::exists(output), c.converted);
        EXPECT_FALSE(std::filesystem::exists(markers + "0.done"));
        r = Run({"--plan-status", m_plan});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.substr(0, r.out.find('\t')), c.state);

        std::filesystem::remove(m_mountPoint + "/filler");
        r = Run({"--run-plan", m_plan, "--item", "0"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::Lines(r.out),
                  std::vector<std::string>{"converted\t" + input + "\t" + output});
        r = Run({"--plan-status", m_plan});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(test::Probe(output).duration, 1.0, 0.2) << output;
        std::filesystem::remove(markers + "0.done");  // the next case starts anew
    }
}

}  // namespace
}  // namespace pellumar
