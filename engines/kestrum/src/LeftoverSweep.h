#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace kestrum {

// Removes from `folder` the part files that earlier runs left behind when they were killed or
// crashed: regular files (never through a link) whose name is exactly a part file's, last
// written more than a minute ago, and whose lock can be taken without waiting, so that no live
// writer, in this process or another, holds it. Everything else is left alone. Best effort:
// whatever cannot be read, opened or removed is skipped, and the caller is never failed.
// Thread-safe.
//
// A folder found to hold more than kSmallFolderEntries entries is read again only a minute
// after (`now` being this call's time): a part file is judged only once a minute old, so an
// earlier reading would find no more than what aged in between, and reading a large folder for
// every output of a batch into it would cost the batch the square of its size.
inline constexpr std::size_t kSmallFolderEntries = 256;
void SweepLeftovers(const std::string& folder,
                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace kestrum
