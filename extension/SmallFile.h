#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tobrelix {

// Reads the whole of a regular file of at most `limit` bytes. Anything else (missing, a folder,
// a pipe, a device, too long, unreadable) gives empty and `*problem` says why; a pipe or device
// is never waited on, since the caller runs on the file manager's window thread.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit,
                                         std::string* problem);

}  // namespace tobrelix
