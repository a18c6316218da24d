#pragma once

#include <string>

#include "MpvHandle.h"
#include "PlayRequest.h"

namespace vantrel {

// A started player configured for `request`: nothing of the user's player configuration, no
// scripts, no key or mouse bindings, no terminal, no network, no files found beside the input;
// the picture goes to the -wid window or the -vo driver. Audio goes to the first output that
// opens (PipeWire, PulseAudio, ALSA) and otherwise to the null output, so playback never fails
// for want of a sound card; "-vo null" sends it to the null output straight away.
// The picture is never turned and no filters are set: the session sets them once it knows the
// file's video track (a crop from `request` among them). The file is not loaded yet. Null with
// `error` set when the player cannot be started.
MpvHandle CreatePlayer(const PlayRequest& request, std::string& error);

// `seconds` as the player reads a time option ("12.500000"), whatever the C locale.
std::string SecondsText(double seconds);

}  // namespace vantrel
