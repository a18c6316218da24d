#pragma once

#include <string>

namespace pellumar {

struct EngineOptions;

// The engine's argument line for `options`, in the fixed order of the engine's dialect:
// " encoder -i "in" ... -y "out"". Only set values are written (texts not empty, numbers above
// 0, track from 0, maps only when all four numbers are set); paths are always quoted, other
// texts when they hold white space, quotes or backslashes (see ArgumentLine.h); the extra
// options are appended as they are. Always succeeds.
std::string BuildArgumentLine(const EngineOptions& options);

}  // namespace pellumar
