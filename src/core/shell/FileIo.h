#pragma once

#include <string>
#include <string_view>

namespace pellumar {

// Whether anything is at `path` (a link is followed; one that leads nowhere is nothing).
bool PathExists(const std::string& path);

// Reads the whole of a regular file into `bytes`. A missing file, a folder, a FIFO or device
// (which could block the reader) or a file that cannot be read gives false.
bool ReadRegularFile(const std::string& path, std::string& bytes);

// Replaces `path` with `bytes` atomically: the bytes go to a temporary file in the same folder,
// which is then renamed over the target, so a crash or a full disk leaves the old file whole.
// The folder is created when missing.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace pellumar
