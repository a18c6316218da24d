#include "support/FileNode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempDir.h"

namespace pellumar::test {

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

Node Look(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return {};
    Node node{info.st_mode,
              info.st_ino,
              std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
              {}};
    if (S_ISREG(info.st_mode))
        node.bytes = ReadAll(path);
    return node;
}

void Age(const std::string& path)
{
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    const timespec times[2] = {{info.st_mtim.tv_sec - 86400, 0}, {info.st_mtim.tv_sec - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace pellumar::test
