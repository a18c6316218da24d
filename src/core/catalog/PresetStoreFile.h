#pragma once

#include <cstdint>
#include <string>

namespace pellumar {

// What a preset store path holds, before its content is looked at.
enum class StoreFileState {
    Missing,   // nothing there (or the path cannot be looked at)
    Empty,     // a regular file of 0 bytes, or a link to one
    Regular,   // a regular file with content, or a link to one
    NotAFile,  // a folder, FIFO, device or socket, or a link to one or to nothing
};

struct StoreFileInfo {
    StoreFileState state = StoreFileState::Missing;
    // The file that is read and replaced: `path` itself, or the end of its chain of links.
    std::string target;
    std::int64_t size = 0;
    std::string why;  // for NotAFile: "is a folder", "is a FIFO", "is a link that leads nowhere"
};

// Looks at `path` without opening it (so a FIFO or device never blocks).
StoreFileInfo InspectStoreFile(const std::string& path);

// Whether `a` and `b` lead to one file that exists (the same device and inode, links followed):
// a second path, a hard link, a symbolic link or a bind mount of it.
bool SameExistingFile(const std::string& a, const std::string& b);

// Renames `path` (a link itself, not its target) to the first free name of "<path>.bak",
// "<path>.bak.1", ..., "<path>.bak.99"; an existing file of any of these names is never
// replaced. Returns the new name, or empty with the reason in `error`.
std::string RenameAside(const std::string& path, std::string& error);

}  // namespace pellumar
