#pragma once

#include <memory>
#include <string>

namespace pellumar::test {

// A file system kept in memory by a thread of the test process and mounted through FUSE on an
// existing folder, that can do what many network and FUSE file systems can and no more: files,
// folders, hard links, plain renames, times and modes, but no files without a name (O_TMPFILE
// fails with EOPNOTSUPP), no rename flags (RENAME_NOREPLACE and RENAME_EXCHANGE fail with
// EINVAL) and locks only on this machine. For the tests of what a program does where those are
// missing.
//
// Mounting needs root (or CAP_SYS_ADMIN) and a mount namespace of the test's own
// (EnterPrivateMountNamespace in PrivateMounts.h); the FUSE device is reached through a node the
// test makes in `deviceFolder`, never through /dev. Processes the test starts see the mount too.
// Unmounted when destroyed: lazily, so that a file still open cannot keep it.
class MemoryFuse {
public:
    MemoryFuse(const std::string& mountPoint, const std::string& deviceFolder);
    ~MemoryFuse();
    MemoryFuse(const MemoryFuse&) = delete;
    MemoryFuse& operator=(const MemoryFuse&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }

    struct Server;

private:
    std::string m_mountPoint;
    bool m_mounted = false;
    std::string m_error;
    std::unique_ptr<Server> m_server;
};

}  // namespace pellumar::test
