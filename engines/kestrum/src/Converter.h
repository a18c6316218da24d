#pragma once

#include "kestrum/KestrumApi.h"

namespace kestrum {

// Runs one conversion described by an argument line, reporting through `progress` (may be
// null) on the calling thread. Returns 0 when the output is complete and in place; otherwise
// the output's temporary file is gone, an existing target is untouched, and the reason went to
// the callback as a message. Thread-safe: runs keep all their state to themselves.
int RunConversion(const char* line, KestrumProgressFunction progress);

}  // namespace kestrum
