// pellumar-cli's preset files when the disk does not take them: an export over an earlier
// export and an import into the store on a full file system, an export into a read-only folder,
// each failing with the file and the reason and leaving what was there; and the store in use
// reached through a bind mount, which an export never replaces. The file systems are a small
// tmpfs and read-only views in a mount namespace of the test's own, which the program inherits.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "support/CliProcess.h"
#include "support/FileNode.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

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

class PresetDisk : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!test::EnterPrivateMountNamespace(why))
            GTEST_SKIP() << "no mount namespace here: " << why;
        m_small = m_work.File("small");
        std::filesystem::create_directory(m_small);
        m_tmpfs = std::make_unique<test::SmallTmpfs>(m_small, 256 * 1024);
        ASSERT_TRUE(m_tmpfs->Mounted()) << m_tmpfs->Error();
    }

    // Runs pellumar-cli in the work folder, with the presets store under `dataHome` (the
    // home's data folder when empty).
    test::ProgramResult Run(const std::vector<std::string>& arguments,
                            const std::string& dataHome = {})
    {
        std::vector<std::pair<QString, QString>> extra;
        if (!dataHome.empty())
            extra.emplace_back("XDG_DATA_HOME", QString::fromStdString(dataHome));
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(m_home, extra), m_work.Path());
        return test::RunToEnd(process, 60000);
    }

    std::string UserStore() const { return m_home.File("data/Korvane/Drennick/Presets.xml"); }

    test::TempDir m_home;
    test::TempDir m_work;
    std::string m_small;
    std::unique_ptr<test::SmallTmpfs> m_tmpfs;
};

TEST_F(PresetDisk, ExportOverAnExportOnAFullFileSystemKeepsTheEarlierOne)
{
    const std::string sent = m_small + "/sent.xml";
    ASSERT_EQ(Run({"--export-presets", sent, "--format", "MP3"}).status, 0);
    const test::Node before = test::Look(sent);
    FillUp(m_small);

    const test::ProgramResult r = Run({"--export-presets", sent, "--overwrite"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err, "pellumar-cli: Cannot export the presets to '" + sent +
                         "': it cannot be written (No space left on device).\n");
    EXPECT_EQ(test::Look(sent), before);
    EXPECT_EQ(test::Entries(m_small), (std::set<std::string>{"filler", "sent.xml"}));
}

TEST_F(PresetDisk, ImportOnAFullFileSystemKeepsTheStoreAndSaysNothingWasImported)
{
    const std::string data = m_small + "/data";
    const std::string store = data + "/Korvane/Drennick/Presets.xml";
    const std::string sent = m_home.File("sent.xml");
    ASSERT_EQ(Run({"--export-presets", sent, "--format", "MP3"}).status, 0);
    ASSERT_EQ(Run({"--list-formats"}, data).status, 0);  // the first run writes the store
    const test::Node before = test::Look(store);
    ASSERT_FALSE(before.bytes.empty());
    FillUp(m_small);

    const test::ProgramResult r = Run({"--import-presets", sent, "--list-presets"}, data);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err, "pellumar-cli: Cannot write the imported presets to the preset store '" +
                         store + "': it cannot be written (No space left on device).\n");
    EXPECT_EQ(test::Look(store), before);
    EXPECT_EQ(test::Entries(data + "/Korvane/Drennick"),
              (std::set<std::string>{"Presets.xml", "Presets.xml.lock"}));
}

TEST_F(PresetDisk, ExportIntoAReadOnlyFolderSaysWhy)
{
    const std::string folder = m_work.File("read-only");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(test::CoverReadOnly(folder), "");
    const test::ProgramResult here = Run({"--export-presets", "read-only/presets.xml"});
    const test::ProgramResult below = Run({"--export-presets", "read-only/sub/presets.xml"});
    EXPECT_EQ(test::Uncover(folder), "");

    EXPECT_EQ(here.status, 1);
    EXPECT_EQ(here.err,
              "pellumar-cli: Cannot export the presets to 'read-only/presets.xml': it cannot be "
              "written (Read-only file system).\n");
    EXPECT_EQ(below.status, 1);
    EXPECT_EQ(below.err,
              "pellumar-cli: Cannot export the presets to 'read-only/sub/presets.xml': it cannot "
              "be written: its folder 'read-only/sub' cannot be made (Read-only file system).\n");
    EXPECT_TRUE(test::Entries(folder).empty());
}

TEST_F(PresetDisk, ExportOntoTheStoreThroughABindMountIsRefused)
{
    ASSERT_EQ(Run({"--list-formats"}).status, 0);  // the first run writes the per-user store
    const test::Node before = test::Look(UserStore());
    const std::string bound = m_work.File("bound");
    std::filesystem::create_directory(bound);
    ASSERT_EQ(mount(m_home.File("data/Korvane/Drennick").c_str(), bound.c_str(), nullptr, MS_BIND,
                    nullptr),
              0)
        << std::strerror(errno);
    const test::ProgramResult r =
        Run({"--export-presets", bound + "/Presets.xml", "--format", "MP3", "--overwrite"});
    umount2(bound.c_str(), MNT_DETACH);

    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pellumar-cli: Will not export the presets to '" + bound +
                         "/Presets.xml': it is the preset store in use ('" + UserStore() +
                         "'); it is left as it is.\n");
    EXPECT_EQ(test::Look(UserStore()), before);
}

}  // namespace
}  // namespace pellumar
