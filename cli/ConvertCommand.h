#pragma once

#include <ostream>

namespace pellumar::cli {

struct CliRequest;

// Converts the files, folders and playlists of `request` with the program's start-up and batch
// run: the chosen format and preset, output folder, overwrite rule, per-file settings and jobs;
// progress, questions and messages on `err`, the summary on `out` (item lines) and `err`
// (counts). With --dry-run it prints the engine's argument line of each item to `out` instead.
// An item whose range starts at or after the end of its file is skipped with a message. The stop
// signals act on the run from its start until the summary is written (see Interrupt.h).
// @retval kExitOk     every item was converted or skipped (or the dry run was printed)
// @retval kExitFailed an item failed or was stopped, no media file was found, or the engine
//                     could not start
// @retval kExitUsage  the format, preset, output folder or replacement audio is unusable
int RunConvert(const CliRequest& request, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
