/*
 * Loads one file into a string, or gives a reason for not doing so. The path is opened once, and
 * type, size and contents all come from that one descriptor, so replacing the file under its name
 * midway cannot mix two files. The limit is tested first against the recorded size and then
 * against the bytes that really arrive. Descriptor closes the file on each way out.
 */
#include "SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tobrelix {

namespace {

// Closes the descriptor when the read ends, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would hold the same number and close it a second time, perhaps after another open had
    // been given it.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit,
                                         std::string* problem)
{
    // Non-blocking: opening a pipe with no writer must not hang.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        *problem = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) {
        *problem = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > limit) {
        *problem = "larger than " + std::to_string(limit) + " bytes";
        return std::nullopt;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        // A signal cut the read short before any byte came, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *problem = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        // The file may have grown since fstat. With a limit of 10000 and 8192 bytes held, 1808
        // more are taken and 1809 are refused.
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            *problem = "larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace tobrelix
