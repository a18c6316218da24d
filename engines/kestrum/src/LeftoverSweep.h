#pragma once

#include <string>

namespace kestrum {

// Removes from `folder` the part files that earlier runs left behind when they were killed or
// crashed: regular files (never through a link) whose name is exactly a part file's, last
// written more than a minute ago, and whose lock can be taken without waiting, so that no live
// writer, in this process or another, holds it. Everything else is left alone. Best effort:
// whatever cannot be read, opened or removed is skipped, and the caller is never failed.
// Thread-safe.
void SweepLeftovers(const std::string& folder);

}  // namespace kestrum
