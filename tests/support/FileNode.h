#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>

namespace pellumar::test {

// The names in a folder, hidden ones, FIFOs and devices included.
std::set<std::string> Entries(const std::string& folder);

// What a path holds, as far as "left as it is" goes: the node itself (a link is not followed),
// its time and, for a regular file, its bytes. All zero and empty when nothing is there.
struct Node {
    mode_t mode = 0;
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    std::string bytes;
    friend bool operator==(const Node&, const Node&) = default;
};

Node Look(const std::string& path);

// Sets the file's modification time a day back, so that a rewrite shows even within a second.
// A failure is a fatal test failure of the caller.
void Age(const std::string& path);

}  // namespace pellumar::test
