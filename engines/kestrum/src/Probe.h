#pragma once

#include <string>

#include "kestrum/KestrumApi.h"

namespace kestrum {

// How long a probe may take before it gives up on a file.
inline constexpr int kProbeSeconds = 10;

// The KESTRUM_RECOGNISE flag word of `path`: KESTRUM_USABLE_AS_AUDIO when it has an audio
// stream, KESTRUM_USABLE_AS_INPUT when it has an audio or video stream; 0 for anything that is
// not a readable media file. Thread-safe.
int RecogniseFile(const std::string& path);

// Fills `block` (zeroed by the caller) with what `path` holds; the stream array comes from
// `allocate`. Returns 0, or -1 when the file cannot be read as media or memory runs out.
// Thread-safe.
int FillMediaInfo(const std::string& path, KestrumMediaInfoBlock& block,
                  KestrumStreamArrayFunction allocate);

}  // namespace kestrum
