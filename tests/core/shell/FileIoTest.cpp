// The one writer of the program's own files (stores, exports, plans, markers, playlists): the
// new bytes replace the old file only when every step went well, anything but a regular file
// is left alone, and a failure says why. Disk faults are real: a tmpfs too small for the new
// bytes, mounted in a mount namespace of the test's own, and calls made to fail by the
// interposer linked into this test (support/FailingIo.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/shell/FileIo.h"
#include "support/FileNode.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

constexpr std::string_view kOld = "the old file's bytes\n";

// Sets a umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(umask(mask)) {}
    ~Umask() { umask(m_old); }

private:
    mode_t m_old;
};

// Arms the interposer for one test.
class FailingCall {
public:
    FailingCall(const char* call, const std::string& path, const char* code = "EIO")
    {
        setenv("PELLUMAR_FAIL_IO_ERRNO", code, 1);
        setenv("PELLUMAR_FAIL_IO_PATH", path.c_str(), 1);
        setenv("PELLUMAR_FAIL_IO_CALL", call, 1);
    }
    ~FailingCall()
    {
        unsetenv("PELLUMAR_FAIL_IO_CALL");
        unsetenv("PELLUMAR_FAIL_IO_PATH");
        unsetenv("PELLUMAR_FAIL_IO_ERRNO");
    }
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(WriteFileAtomically, ANewFileGetsTheUmasksBitsAndAReplacedOneKeepsItsOwn)
{
    const test::TempDir dir;
    const Umask mask(027);
    const std::string fresh = dir.File("sub folder/new ü.txt");
    ASSERT_TRUE(WriteFileAtomically(fresh, "new"));
    EXPECT_EQ(test::ReadAll(fresh), "new");
    EXPECT_EQ(ModeOf(fresh), 0640u);
    const std::string bytes = dir.File("not utf-8 \xff\xfe/file");
    ASSERT_TRUE(WriteFileAtomically(bytes, "bytes"));
    std::string read;
    EXPECT_TRUE(ReadRegularFile(bytes, read));
    EXPECT_EQ(read, "bytes");

    const std::string old = dir.Write("old.txt", kOld);
    ASSERT_EQ(chmod(old.c_str(), 0604), 0);
    ASSERT_TRUE(WriteFileAtomically(old, "replaced"));
    EXPECT_EQ(test::ReadAll(old), "replaced");
    EXPECT_EQ(ModeOf(old), 0604u);

    WriteOptions executable;
    executable.mode = 0755;
    ASSERT_TRUE(WriteFileAtomically(old, "#!/bin/sh\n", executable));
    EXPECT_EQ(ModeOf(old), 0755u);
    EXPECT_EQ(test::Entries(dir.Path()),
              (std::set<std::string>{"sub folder", "not utf-8 \xff\xfe", "old.txt"}));
    // The temporary folder's own removal goes by text and cannot name this one.
    std::filesystem::remove_all(dir.File("not utf-8 \xff\xfe"));
}

TEST(WriteFileAtomically, ALinkLeadsToTheFileWrittenUnlessTheLinkIsToBeReplaced)
{
    const test::TempDir dir;
    const std::string target = dir.Write("target.txt", kOld);
    const std::string link = dir.File("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    ASSERT_TRUE(WriteFileAtomically(link, "through the link"));
    EXPECT_TRUE(S_ISLNK(test::Look(link).mode));
    EXPECT_EQ(test::ReadAll(target), "through the link");

    const test::Node before = test::Look(target);
    WriteOptions own;
    own.replaceLink = true;
    ASSERT_TRUE(WriteFileAtomically(link, "in the link's place", own));
    EXPECT_TRUE(S_ISREG(test::Look(link).mode));
    EXPECT_EQ(test::ReadAll(link), "in the link's place");
    EXPECT_EQ(test::Look(target), before);
}

TEST(WriteFileAtomically, AnythingButARegularFileIsLeftAsItIs)
{
    const test::TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = dir.File("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string dangling = dir.File("dangling");
    ASSERT_EQ(symlink(dir.File("nothing").c_str(), dangling.c_str()), 0);
    const std::string linkToFifo = dir.File("link to fifo");
    ASSERT_EQ(symlink(fifo.c_str(), linkToFifo.c_str()), 0);
    const std::string socketPath = dir.File("socket");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);

    struct Case {
        std::string path;
        const char* why;
    };
    std::vector<Case> cases = {{fifo, "is a FIFO"},
                               {folder, "is a folder"},
                               {dangling, "is a link that leads nowhere"},
                               {linkToFifo, "is a FIFO"},
                               {socketPath, "is a socket"}};
    // Device nodes of the test's own: the null device's numbers, and a size-0 block device.
    const std::string device = dir.File("zero device");
    const std::string block = dir.File("block device");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0 &&
        mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0) {
        cases.push_back({device, "is a device"});
        cases.push_back({block, "is a device"});
    }
    const std::set<std::string> names = test::Entries(dir.Path());
    for (const Case& c : cases) {
        const test::Node before = test::Look(c.path);
        const WriteResult written = WriteFileAtomically(c.path, "bytes");
        EXPECT_FALSE(written) << c.path;
        EXPECT_EQ(written.error, c.why) << c.path;
        EXPECT_EQ(test::Look(c.path), before) << c.path;

        std::string bytes = "unchanged";
        std::string why;
        EXPECT_FALSE(ReadRegularFile(c.path, bytes, &why)) << c.path;
        EXPECT_EQ(bytes, "unchanged");
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(test::Entries(dir.Path()), names);
}

TEST(ReadRegularFile, ReadsAWholeFileUpToItsLimit)
{
    const test::TempDir dir;
    const std::string path = dir.Write("file", kOld);
    std::string bytes;
    std::string why;
    ASSERT_TRUE(ReadRegularFile(path, bytes, &why, kOld.size()));
    EXPECT_EQ(bytes, kOld);
    EXPECT_FALSE(ReadRegularFile(path, bytes, &why, kOld.size() - 1));
    EXPECT_EQ(why, "is larger than " + std::to_string(kOld.size() - 1) + " bytes");
    EXPECT_FALSE(ReadRegularFile(dir.File("missing"), bytes, &why));
    EXPECT_EQ(why, "does not exist");
}

// A failure at any step leaves the old file whole and nothing else in its folder.
class Fault : public testing::Test {
protected:
    void SetUp() override
    {
        m_old = m_dir.Write("store.xml", kOld);
        m_before = test::Look(m_old);
    }
    void ExpectOldFileWhole(const WriteResult& written, const std::string& why)
    {
        EXPECT_FALSE(written);
        EXPECT_EQ(written.error, why);
        EXPECT_EQ(test::Look(m_old), m_before);
        EXPECT_EQ(test::Entries(m_dir.Path()), std::set<std::string>{"store.xml"});
    }

    test::TempDir m_dir;
    std::string m_old;
    test::Node m_before;
};

TEST_F(Fault, EveryFailingCallKeepsTheOldFile)
{
    const std::string big(100000, 'x');
    for (const char* call : {"write", "fsync", "close"}) {
        SCOPED_TRACE(call);
        const FailingCall failing(call, m_dir.Path() + "/");
        ExpectOldFileWhole(WriteFileAtomically(m_old, big), "Input/output error");
    }
    const FailingCall full("write", m_dir.Path() + "/", "ENOSPC");
    ExpectOldFileWhole(WriteFileAtomically(m_old, "small"), "No space left on device");
}

TEST_F(Fault, AFullFileSystemKeepsTheOldFile)
{
    std::string why;
    if (!test::EnterPrivateMountNamespace(why))
        GTEST_SKIP() << "no mount namespace here: " << why;
    const std::string mountPoint = m_dir.File("small");
    ASSERT_TRUE(std::filesystem::create_directory(mountPoint));
    const test::SmallTmpfs tmpfs(mountPoint, 64 * 1024);
    ASSERT_TRUE(tmpfs.Mounted()) << tmpfs.Error();
    const std::string old = mountPoint + "/presets.xml";
    ASSERT_TRUE(WriteFileAtomically(old, kOld));
    const test::Node before = test::Look(old);

    // Larger than the whole file system, and then (the size at which a write that fails to
    // reach the disk was once taken for success) one that fits nowhere but in a buffer.
    for (const std::size_t size : {std::size_t{200000}, std::size_t{10000}}) {
        SCOPED_TRACE(size);
        // Fill what is left so that the smaller write finds no room either.
        const std::string filler = mountPoint + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
        const WriteResult written = WriteFileAtomically(old, std::string(size, 'n'));
        EXPECT_FALSE(written);
        EXPECT_EQ(written.error, "No space left on device");
        EXPECT_EQ(test::Look(old), before);
        EXPECT_EQ(test::Entries(mountPoint), (std::set<std::string>{"presets.xml", "filler"}));
    }
}

}  // namespace
}  // namespace pellumar
