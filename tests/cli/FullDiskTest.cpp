// pellumar-cli's own files when the disk fails under it: a plan written over an earlier plan on
// a full file system, or with the disk failing its flush, fails with the file and the reason
// and leaves the earlier plan as it was. The file system is a small tmpfs in a mount namespace
// of the test's own (the program inherits it); the failing flush comes from the interposer
// preloaded into the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>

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

void FillUp(const std::string& folder)
{
    const std::string filler = folder + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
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
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH),
                             {"--plan", m_plan, "--format", "MP3", "--output-dir",
                              m_work.File("out"), Tone()},
                             test::CliEnvironment(m_home, extra), m_work.Path());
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
    ExpectEarlierPlanKept(MakePlan({{"LD_PRELOAD", PELLUMAR_FAILING_IO},
                                    {"PELLUMAR_FAIL_IO_CALL", "fsync"},
                                    {"PELLUMAR_FAIL_IO_PATH", QString::fromStdString(m_mountPoint)}}),
                          "Input/output error");
    EXPECT_EQ(test::Entries(m_mountPoint), std::set<std::string>{"batch.plan"});
}

}  // namespace
}  // namespace pellumar
