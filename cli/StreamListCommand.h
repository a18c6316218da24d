#pragma once

#include <ostream>
#include <string>

namespace pellumar::cli {

// --list-streams FILE: writes to `out` one tab-separated line per video, audio and subtitle
// stream of `path`, in file order: its number among the streams of its kind (from 1), its kind
// ("video", "audio", "subtitle"), its coding, language and title, each escaped with
// EscapeField. Attached pictures and data streams are not listed: they are none of the kinds.
// @retval kExitOk     listed (a media file without such streams lists nothing)
// @retval kExitFailed `path` is missing, not a regular file or not media, or the engine
//                     cannot be started; `err` says which, naming the file
int ListStreams(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
