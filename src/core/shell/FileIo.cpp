#include "core/shell/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace pellumar {

namespace {

std::string SystemError(int code)
{
    return std::strerror(code);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now and tells whether the close went well (a network file system may report a
    // failed write only here).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A hidden name beside `target` that nothing has, created with O_EXCL: "." + the target's name
// (cut so that the whole fits a file name) + "." + six random letters + ".tmp".
int CreateSibling(const std::string& target, mode_t mode, std::string& name)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t kKeptName = 200;
    std::random_device device;
    std::mt19937 random(device());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    const std::string folder = FolderOf(target);
    const std::string stem = NameOf(target).substr(0, kKeptName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i)
            suffix += kLetters[pick(random)];
        name = folder + "/." + stem + "." + suffix + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Where the bytes go: `path`, or with links followed the file at the end of the chain. Empty
// with the reason in `error` when that is not a regular file or a new name.
std::string ResolveTarget(const std::string& path, bool replaceLink, struct stat& old, bool& exists,
                          std::string& error)
{
    exists = false;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        if (errno == ENOENT)
            return path;
        error = SystemError(errno);
        return {};
    }
    std::string target = path;
    old = own;
    if (S_ISLNK(own.st_mode) && !replaceLink) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(path.c_str(), nullptr), &std::free);
        if (resolved == nullptr || ::stat(resolved.get(), &old) != 0) {
            error = "is a link that leads nowhere";
            return {};
        }
        target = resolved.get();
    }
    if (!S_ISREG(old.st_mode) && !(replaceLink && S_ISLNK(old.st_mode))) {
        error = DescribeFileType(old.st_mode);
        return {};
    }
    exists = true;
    return target;
}

}  // namespace

std::string DescribeFileType(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISLNK(mode))
        return "is a link";
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* why,
                     std::size_t limit)
{
    const auto fail = [why](std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return false;
    };
    // A FIFO or device is refused before it is opened (opening one may block or act); the
    // check is made again on what was opened, which O_NONBLOCK keeps from waiting.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return fail(DescribeFileType(before.st_mode));
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return fail(errno == ENOENT ? "does not exist" : SystemError(errno));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return fail(SystemError(errno));
    if (!S_ISREG(info.st_mode))
        return fail(DescribeFileType(info.st_mode));
    if (static_cast<std::uint64_t>(info.st_size) > limit)
        return fail("is larger than " + std::to_string(limit) + " bytes");
    std::string data;
    data.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(SystemError(errno));
        }
        if (got == 0)
            break;
        if (data.size() + static_cast<std::size_t>(got) > limit)
            return fail("is larger than " + std::to_string(limit) + " bytes");
        data.append(chunk, static_cast<std::size_t>(got));
    }
    bytes = std::move(data);
    return true;
}

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                                const WriteOptions& options)
{
    if (path.empty())
        return {"has no name"};
    std::string error;
    struct stat old {};
    bool exists = false;
    const std::string target = ResolveTarget(path, options.replaceLink, old, exists, error);
    if (target.empty())
        return {error};
    // The path's bytes as they are: a folder whose name is not UTF-8 is still made.
    std::error_code made;
    std::filesystem::create_directories(FolderOf(target), made);
    if (made)
        return {"its folder cannot be created (" + made.message() + ")"};

    // 0666 lets the umask decide a new file's bits, as for any file a program creates.
    const bool keepOld = exists && S_ISREG(old.st_mode) && !options.mode;
    const mode_t mode = options.mode ? *options.mode : 0666;
    std::string temporary;
    Descriptor file(CreateSibling(target, mode, temporary));
    if (file.Get() < 0)
        return {SystemError(errno)};
    const auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        return WriteResult{SystemError(code)};
    };
    if (keepOld && ::fchmod(file.Get(), old.st_mode & 07777) != 0)
        return fail(errno);
    if (options.mode && ::fchmod(file.Get(), *options.mode) != 0)
        return fail(errno);
    if (!WriteAll(file.Get(), bytes))
        return fail(errno);
    if (::fsync(file.Get()) != 0)
        return fail(errno);
    if (!file.Close())
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    // The rename itself reaches the disk with the folder; a folder that cannot be synced (some
    // file systems refuse it) still holds the new file.
    const Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return {};
}

}  // namespace pellumar
