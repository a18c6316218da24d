#pragma once

#include <string>

#include "kestrum/KestrumApi.h"

namespace kestrum {

// The KESTRUM_DETECT_BORDERS query: fills the outputs of `record` (its size checked by the
// caller) for the file at `path`, as KestrumApi.h describes. Returns 0, or -1 with the record's
// message set. Keeps all its state in the call; any number may run at once on different
// threads.
int DetectBorders(const std::string& path, KestrumBorderRecord& record);

}  // namespace kestrum
