#pragma once

#include <sys/types.h>

#include <string>

namespace kestrum {

// What stood at an output's path when its run began: the one file the run may replace at the
// end. A file that takes the path later is never replaced.
struct TargetState {
    bool present = false;  // an entry (file or link) was there
    dev_t device = 0;      // its identity, the entry itself (a link is not followed)
    ino_t inode = 0;
};

// Looks at `target` before a run writes anything. Refuses (false, with a message naming the
// file) a folder, anything but a regular file or a link to one (a device, pipe or socket is
// never replaced, even when `overwrite`), an existing file without `overwrite`, and a name too
// long for its folder. Otherwise fills `state`. Errors that only writing can tell (a folder
// that does not exist or cannot be written) are left to the writer.
bool InspectTarget(const std::string& target, bool overwrite, TargetState& state,
                   std::string& error);

// The message for a path the file system finds too long: about the file's own name when that
// is longer than its folder takes, else about the whole path.
std::string NameTooLongText(const std::string& path);

}  // namespace kestrum
