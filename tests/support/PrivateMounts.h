#pragma once

#include <cstdint>
#include <string>

namespace pellumar::test {

// Mounts for the tests that make a file system fail under a run: the test process moves into a
// mount namespace of its own, with private propagation, so nothing it mounts is seen outside it
// and everything it mounts is gone when it ends. Needs root (or CAP_SYS_ADMIN).

// Moves the calling process into its own mount namespace, once; later calls return the first
// answer. Call it before the process starts threads: threads started earlier stay outside.
// False with the reason in `why` where mounting is impossible.
bool EnterPrivateMountNamespace(std::string& why);

// A tmpfs of `bytes` (rounded up to whole pages) mounted on an existing folder, unmounted (with
// whatever is mounted over it) when destroyed.
class SmallTmpfs {
public:
    SmallTmpfs(const std::string& folder, std::int64_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }

private:
    std::string m_folder;
    bool m_mounted = false;
    std::string m_error;
};

// Lays a read-only view of `folder` over it: from then on every path under it is read-only
// (nothing can be created, renamed or removed there), while files opened before for writing
// stay writable. This is what the kernel allows while a file is open for writing: a remount of
// the whole file system read-only is refused then (EBUSY). Empty on success, else the reason.
std::string CoverReadOnly(const std::string& folder);
// Takes the read-only view away again. Empty on success, else the reason.
std::string Uncover(const std::string& folder);

}  // namespace pellumar::test
