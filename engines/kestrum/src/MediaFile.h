#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "FfmpegHandles.h"

namespace kestrum {

// Ends blocking I/O of an open input: at a deadline, or when `cancel` says so. FFmpeg polls it
// through the input's interrupt callback. Lives as long as the input it guards.
struct IoGuard {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> cancel;

    bool ShouldStop() const;
};

// Opens a media file and reads its stream information. Only regular files are opened: a
// folder, FIFO or device is refused at once, so that nothing can block the caller. `guard`
// must outlive the returned context. On failure returns null and a message naming the file.
InputContext OpenMediaFile(const std::string& path, IoGuard& guard, std::string& error);

}  // namespace kestrum
