// Makes chosen file calls fail, for the tests of what a program does when the disk fails under
// it. Preloaded into a program under test (LD_PRELOAD=<pellumar_failing_io>) or linked into a
// test program, it stands in for write(), fsync() and close(): a call named in
// $PELLUMAR_FAIL_IO_CALL ("write", "fsync" or "close", or several joined by commas) on a
// descriptor whose file's path contains $PELLUMAR_FAIL_IO_PATH fails with EIO, or with ENOSPC
// when $PELLUMAR_FAIL_IO_ERRNO is "ENOSPC". Every other call goes on to the C library. A failed
// close still closes the descriptor, as the kernel does.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool ShouldFail(const char* call, int fd)
{
    const char* calls = std::getenv("PELLUMAR_FAIL_IO_CALL");
    const char* path = std::getenv("PELLUMAR_FAIL_IO_PATH");
    if (calls == nullptr || path == nullptr || *path == '\0')
        return false;
    const std::size_t length = std::strlen(call);
    bool named = false;
    for (const char* at = std::strstr(calls, call); at != nullptr; at = std::strstr(at + 1, call)) {
        const bool starts = at == calls || at[-1] == ',';
        const bool ends = at[length] == '\0' || at[length] == ',';
        named = named || (starts && ends);
    }
    if (!named)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t size = readlink(link, target, sizeof target - 1);
    if (size <= 0)
        return false;
    target[size] = '\0';
    return std::strstr(target, path) != nullptr;
}

int FailureCode()
{
    const char* code = std::getenv("PELLUMAR_FAIL_IO_ERRNO");
    return code != nullptr && std::strcmp(code, "ENOSPC") == 0 ? ENOSPC : EIO;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (ShouldFail("write", fd)) {
        errno = FailureCode();
        return -1;
    }
    return next(fd, data, size);
}

int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    if (ShouldFail("fsync", fd)) {
        errno = FailureCode();
        return -1;
    }
    return next(fd);
}

int close(int fd)
{
    static const auto next = Next<int (*)(int)>("close");
    const bool fail = ShouldFail("close", fd);
    const int result = next(fd);
    if (fail) {
        errno = FailureCode();
        return -1;
    }
    return result;
}

}  // extern "C"
