#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "FfmpegHandles.h"
#include "ProbeCache.h"

namespace kestrum {

// Ends blocking I/O of an open input: at a deadline, or when `cancel` says so. FFmpeg polls it
// through the input's interrupt callback. Lives as long as the input it guards.
struct IoGuard {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::function<bool()> cancel;

    bool ShouldStop() const;
};

// Bytes the probe reads at most of a file whose header lists its streams and which has no
// moving pictures: enough for the first frames of every audio coding's stream parameters.
// Without this bound FFmpeg searches up to 128 KB of a WAV file's samples for a coding in
// disguise, at every doubling of what it has read, which costs more than all the rest.
inline constexpr std::int64_t kHeaderProbeBytes = 4096;

// What an opening of a file knows of it: its identity when it was opened, and what this or an
// earlier opening of the same unchanged file learnt (ProbeCache).
struct OpenedFile {
    FileIdentity identity;
    ProbeFacts facts;  // `pictures` set when an earlier opening measured them
};

// Opens a media file and reads its stream information. Only regular files are opened: a
// folder, FIFO or device is refused at once, so that nothing can block the caller. `guard`
// must outlive the returned context. On failure returns null and a message naming the file.
//
// The probe is bounded: a file whose header lists its streams and holds no moving pictures is
// probed for kHeaderProbeBytes (once more with FFmpeg's own bounds, 5 MB and 5 s, when that
// left a stream's parameters unknown); any other file within FFmpeg's bounds. What the opening
// learnt is kept in ProbeCache::Shared() for the next opening of the unchanged file, which then
// starts with the same demuxer and bounds; `opened`, when given, receives it.
InputContext OpenMediaFile(const std::string& path, IoGuard& guard, std::string& error,
                           OpenedFile* opened = nullptr);

}  // namespace kestrum
