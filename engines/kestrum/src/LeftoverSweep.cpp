#include "LeftoverSweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <mutex>
#include <tuple>

#include "PartFile.h"

namespace kestrum {

namespace {

// A writer creates its part file and then locks it; a part file this much older than its last
// write is past that gap whoever made it.
constexpr time_t kMinimumAgeSeconds = 60;

// When each large folder may be read again, by its name and identity (a folder made anew under
// an old name is another one).
using FolderKey = std::tuple<std::string, dev_t, ino_t>;
std::mutex g_largeFoldersLock;
std::map<FolderKey, std::chrono::steady_clock::time_point> g_largeFolders;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OldEnough(const struct stat& info)
{
    return time(nullptr) - info.st_mtim.tv_sec > kMinimumAgeSeconds;
}

// Removes the entry `name` of the folder `folderFd` when it is a stale part file.
void SweepOne(int folderFd, const char* name)
{
    struct stat seen {};
    if (fstatat(folderFd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        !OldEnough(seen))
        return;
    const int fd =
        openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    // Locked, the file is ours to judge: no writer can start on it now. Its age is read again,
    // since a writer that held the lock until a moment ago may have written to it.
    if (fstat(fd, &opened) == 0 && SameFile(seen, opened) && S_ISREG(opened.st_mode) &&
        TryLockPartFile(fd) && fstat(fd, &opened) == 0 && OldEnough(opened)) {
        struct stat current {};
        if (fstatat(folderFd, name, &current, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(current, opened))
            unlinkat(folderFd, name, 0);
    }
    close(fd);
}

}  // namespace

void SweepLeftovers(const std::string& folder, std::chrono::steady_clock::time_point now)
{
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    struct stat info {};
    if (fstat(folderFd, &info) != 0) {
        close(folderFd);
        return;
    }
    const FolderKey key{folder, info.st_dev, info.st_ino};
    {
        const std::lock_guard<std::mutex> hold(g_largeFoldersLock);
        const auto found = g_largeFolders.find(key);
        if (found != g_largeFolders.end() && now < found->second) {
            close(folderFd);
            return;
        }
    }
    DIR* entries = fdopendir(folderFd);
    if (entries == nullptr) {
        close(folderFd);
        return;
    }
    std::size_t count = 0;
    while (const dirent* entry = readdir(entries)) {
        ++count;
        if (IsPartFileName(entry->d_name))
            SweepOne(folderFd, entry->d_name);
    }
    closedir(entries);  // closes folderFd too
    const std::lock_guard<std::mutex> hold(g_largeFoldersLock);
    if (count > kSmallFolderEntries)
        g_largeFolders[key] = now + std::chrono::seconds(kMinimumAgeSeconds);
    else
        g_largeFolders.erase(key);
}

}  // namespace kestrum
