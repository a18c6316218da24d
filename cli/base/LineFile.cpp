#include "base/LineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/shell/FileIo.h"

namespace pellumar::cli {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kMebibyte = 1024 * 1024;

}  // namespace

std::string SizeText(std::size_t bytes)
{
    if (bytes >= kMebibyte && bytes % kMebibyte == 0)
        return std::to_string(bytes / kMebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

LineFile::LineFile(std::size_t lineLimit) : m_limit(lineLimit) {}

LineFile::~LineFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LineFile::Open(const std::string& path, std::string& why)
{
    // What is there is judged before it is opened, and again on what was opened (O_NONBLOCK
    // keeps a FIFO put there in between from holding the open).
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        why = DescribeFileType(before.st_mode);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT ? "does not exist" : std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = DescribeFileType(info.st_mode);
    else
        why.clear();
    if (!why.empty()) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool LineFile::Fill()
{
    if (m_ended)
        return false;
    // What was read already goes, so that the buffer holds one line and a chunk at most.
    m_buffer.erase(0, m_start);
    m_start = 0;
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data() + had, kChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            m_error = std::strerror(errno);
        m_buffer.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got <= 0)
            m_ended = true;
        return got > 0;
    }
}

bool LineFile::Next(std::string& line)
{
    if (m_fd < 0 || !m_error.empty())
        return false;
    std::size_t searched = m_start;
    for (;;) {
        const std::size_t end = m_buffer.find('\n', searched);
        const std::size_t length = (end == std::string::npos ? m_buffer.size() : end) - m_start;
        if (length > m_limit) {
            ++m_lineNumber;
            m_error = "the line is longer than " + SizeText(m_limit);
            return false;
        }
        if (end != std::string::npos) {
            line.assign(m_buffer, m_start, length);
            m_start = end + 1;
            ++m_lineNumber;
            return true;
        }
        searched = m_buffer.size() - m_start;  // the offset the search goes on from, after Fill
        if (!Fill()) {
            if (!m_error.empty()) {
                ++m_lineNumber;
                return false;
            }
            if (m_start >= m_buffer.size())
                return false;
            line.assign(m_buffer, m_start, std::string::npos);
            m_start = m_buffer.size();
            ++m_lineNumber;
            return true;
        }
    }
}

}  // namespace pellumar::cli
