#include "plan/ItemClaim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/shell/FileIo.h"

namespace pellumar::cli {

ItemClaim::~ItemClaim()
{
    Release();
}

ItemClaim::ItemClaim(ItemClaim&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_state(std::exchange(other.m_state, State::Failed)),
      m_error(std::move(other.m_error))
{
}

ItemClaim& ItemClaim::operator=(ItemClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
        m_state = std::exchange(other.m_state, State::Failed);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void ItemClaim::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

ItemClaim ItemClaim::Take(const std::string& path)
{
    ItemClaim claim;
    const auto failed = [&claim, &path](const std::string& reason) {
        claim.Release();
        claim.m_state = State::Failed;
        claim.m_error = "'" + path + "': " + reason;
    };
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        ::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) {
        failed(std::string("its folder cannot be made: ") + std::strerror(errno));
        return claim;
    }
    // Refused before it is opened (opening a FIFO or device may act), then checked again on
    // what was opened: O_NOFOLLOW and O_NONBLOCK keep a link from being followed and a FIFO
    // put there in between from blocking.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        failed(DescribeFileType(info.st_mode));
        return claim;
    }
    claim.m_fd = ::open(path.c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (claim.m_fd < 0) {
        failed(errno == ELOOP ? std::string("is a link") : std::strerror(errno));
        return claim;
    }
    if (::fstat(claim.m_fd, &info) != 0) {
        failed(std::strerror(errno));
        return claim;
    }
    if (!S_ISREG(info.st_mode)) {
        failed(DescribeFileType(info.st_mode));
        return claim;
    }
    // The whole file, for writing; an open file description lock, so that it is this open
    // file's (closing another descriptor of the same file in this process keeps it, unlike a
    // process's fcntl lock). O_CLOEXEC keeps a program the task starts from holding it on.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(claim.m_fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EAGAIN || errno == EACCES) {
            claim.Release();
            claim.m_state = State::Busy;
            return claim;
        }
        failed(std::string("cannot be locked: ") + std::strerror(errno));
        return claim;
    }
    claim.m_state = State::Taken;
    return claim;
}

}  // namespace pellumar::cli
