/*
 * Holds a regular file open from Begin onwards and compares its current size with the size noted
 * then. Begin fills the descriptor and size and Shrank only reads them; a descriptor of -1 means
 * nothing is watched, so Shrank answers false.
 */
#include "ShrinkWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kestrum {

ShrinkWatch::~ShrinkWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

ShrinkWatch::ShrinkWatch(ShrinkWatch&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size)
{
}

ShrinkWatch& ShrinkWatch::operator=(ShrinkWatch&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        // The moved-from object is left with -1, so its destructor does not close the descriptor
        // handed over here.
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

void ShrinkWatch::Begin(const std::string& path)
{
    // Only a regular file is watched; a device or pipe is not even opened.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The path may name something else since stat, so the check is repeated on what was really
    // opened; O_NONBLOCK kept that open from waiting on a pipe.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    *this = ShrinkWatch();
    m_fd = fd;
    m_size = info.st_size;
}

bool ShrinkWatch::Shrank(std::int64_t& before, std::int64_t& now) const
{
    struct stat info {};
    if (m_fd < 0 || fstat(m_fd, &info) != 0 || info.st_size >= m_size)
        return false;
    before = m_size;
    now = info.st_size;
    return true;
}

}  // namespace kestrum
