#include "core/catalog/PresetStoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/catalog/PresetStoreFile.h"

namespace pellumar {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Waits for the whole-file write lock of `fd`. Open file description locks belong to the open
// file, not to the process, so two holders in one process exclude each other as well.
bool LockWhole(int fd)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLKW, &whole) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            return false;
        // A kernel without open file description locks: flock locks belong to the open file
        // too.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
}

}  // namespace

PresetStoreLock::~PresetStoreLock()
{
    Release();
}

PresetStoreLock::PresetStoreLock(PresetStoreLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

PresetStoreLock& PresetStoreLock::operator=(PresetStoreLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

std::string PresetStoreLock::LockFileOf(const std::string& storePath)
{
    const StoreFileInfo file = InspectStoreFile(storePath);
    return file.target + ".lock";
}

bool PresetStoreLock::Acquire(const std::string& storePath, std::string* why)
{
    Release();
    const auto fail = [why](std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return false;
    };
    if (storePath.empty())
        return fail("has no name");
    const StoreFileInfo file = InspectStoreFile(storePath);
    if (file.state == StoreFileState::NotAFile)
        return fail(file.why);
    const std::string lockFile = file.target + ".lock";
    const std::string lockText = "cannot be locked: its lock file '" + lockFile + "' ";

    std::error_code error;
    std::filesystem::create_directories(FolderOf(lockFile), error);
    if (error)
        return fail(lockText + "cannot be made (" + error.message() + ")");
    // Only a regular file is locked. Anything else at the name is refused before it is opened
    // (opening a device may act on it); O_NONBLOCK keeps a FIFO put there in between from
    // blocking the open, and O_NOFOLLOW keeps a link from leading the lock elsewhere.
    struct stat before {};
    if (::lstat(lockFile.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return fail(lockText + "is not a regular file");
    const int fd = ::open(lockFile.c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        return fail(lockText + "cannot be opened (" + std::strerror(errno) + ")");
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(lockText + "is not a regular file");
    }
    if (!LockWhole(fd)) {
        const int code = errno;
        ::close(fd);
        return fail(lockText + "cannot be locked (" + std::strerror(code) + ")");
    }
    m_fd = fd;
    return true;
}

void PresetStoreLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace pellumar
