#include "core/catalog/PresetStoreFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/shell/FileIo.h"

namespace pellumar {

namespace {

// Renames `from` to `to` unless something already has the name `to`.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: link and unlink give the same promise.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    if (unlink(from.c_str()) != 0) {
        const int saved = errno;
        unlink(to.c_str());
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace

StoreFileInfo InspectStoreFile(const std::string& path)
{
    StoreFileInfo info;
    info.target = path;
    struct stat own {};
    if (path.empty() || lstat(path.c_str(), &own) != 0)
        return info;  // Missing
    struct stat end = own;
    if (S_ISLNK(own.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                                   &std::free);
        if (resolved == nullptr || stat(resolved.get(), &end) != 0) {
            info.state = StoreFileState::NotAFile;
            info.why = "is a link that leads nowhere";
            return info;
        }
        info.target = resolved.get();
    }
    if (!S_ISREG(end.st_mode)) {
        info.state = StoreFileState::NotAFile;
        info.why = DescribeFileType(end.st_mode);
        return info;
    }
    info.size = end.st_size;
    info.state = end.st_size == 0 ? StoreFileState::Empty : StoreFileState::Regular;
    return info;
}

bool SameExistingFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    if (a.empty() || b.empty() || stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string RenameAside(const std::string& path, std::string& error)
{
    constexpr int kLastNumber = 99;
    for (int number = 0; number <= kLastNumber; ++number) {
        std::string name = path + ".bak";
        if (number > 0)
            name += "." + std::to_string(number);
        if (RenameNoReplace(path, name))
            return name;
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return {};
        }
    }
    error = "every name from .bak to .bak." + std::to_string(kLastNumber) + " is taken";
    return {};
}

}  // namespace pellumar
