#pragma once

#include <ostream>

#include "CliOptions.h"

namespace pellumar::cli {

// Checks the preset stores a command will touch, before anything runs or is written.
// A file named by --presets-file, --save-presets or --export-presets that exists and is
// neither empty nor a presets store of this program (a video, a FIFO, a device, a folder) is
// refused: the message names it on `err`, and the result is kExitUsage. So is an export onto
// the store this run uses (by any path that leads to the same file), and one onto a presets file
// that exists already unless --overwrite is given. Without
// --presets-file, an unusable per-user store is renamed aside to ".bak" and `err` says so.
// Returns kExitOk when the command may go on.
int CheckPresetStores(const CliRequest& request, std::ostream& err);

}  // namespace pellumar::cli
