#include "support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace pellumar::test {

namespace {

std::string Failure(const std::string& what)
{
    return what + " failed (" + std::strerror(errno) + ")";
}

}  // namespace

bool EnterPrivateMountNamespace(std::string& why)
{
    static const std::string s_failure = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return Failure("unshare(CLONE_NEWNS)");
        // Without this the mounts of this namespace would spread to the host's where "/" is
        // shared, as systemd makes it.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Failure("making \"/\" private");
        return std::string();
    }();
    why = s_failure;
    return s_failure.empty();
}

SmallTmpfs::SmallTmpfs(const std::string& folder, std::int64_t bytes) : m_folder(folder)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        m_error = Failure("mounting a tmpfs on \"" + folder + "\"");
    else
        m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Lazily, so that a view laid over it or a file still open cannot keep it.
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

std::string CoverReadOnly(const std::string& folder)
{
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return Failure("binding \"" + folder + "\"");
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        const std::string error = Failure("remounting \"" + folder + "\" read-only");
        umount2(folder.c_str(), MNT_DETACH);
        return error;
    }
    return {};
}

std::string Uncover(const std::string& folder)
{
    return umount2(folder.c_str(), 0) == 0 ? std::string()
                                           : Failure("unmounting \"" + folder + "\"");
}

}  // namespace pellumar::test
