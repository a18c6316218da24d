#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellumar {

// Whether anything is at `path` (a link is followed; one that leads nowhere is nothing).
bool PathExists(const std::string& path);

// What a path that is no regular file holds, as the refusals say it: "is a folder", "is a
// link", "is a FIFO", "is a device", "is a socket".
std::string DescribeFileType(mode_t mode);

// Reads the whole of a regular file into `bytes`. A missing file, a folder, a FIFO or device
// (never opened in a way that could block), a file larger than `limit` bytes or one that cannot
// be read gives false, with the reason in `*why` when given ("is a FIFO", "is larger than
// 64 MiB", the system's error text).
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string* why = nullptr,
                     std::size_t limit = static_cast<std::size_t>(-1));

// How a file is written by WriteFileAtomically.
struct WriteOptions {
    // A link at the path is replaced by the file itself and the file it leads to is left
    // alone; by default the file at the end of the link is the one replaced.
    bool replaceLink = false;
    // The permission bits of the written file; by default those of the file it replaces, or
    // 0666 less the umask for a new one.
    std::optional<mode_t> mode;
};

// The outcome of a write: true when the file holds the new bytes; otherwise the old file is as
// it was and `error` says why ("No space left on device", "is a FIFO").
struct WriteResult {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Replaces `path` with `bytes` atomically: the bytes go to a new file in the same folder, which
// is flushed to the disk and renamed over the target only when every step succeeded, so a
// crash, a full disk or a failing device leaves the old file whole. Only a regular file (or a
// link to one) or a new name is written: a folder, FIFO, device, socket or a link that leads
// nowhere is refused. The folder is created when missing.
[[nodiscard]] WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                                              const WriteOptions& options = {});

}  // namespace pellumar
