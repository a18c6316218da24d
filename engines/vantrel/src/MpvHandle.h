#pragma once

#include <mpv/client.h>

#include <memory>

namespace vantrel {

// Owns one player instance; destroying it stops playback and waits for the player's threads.
struct MpvDestroy {
    void operator()(mpv_handle* handle) const { mpv_terminate_destroy(handle); }
};
using MpvHandle = std::unique_ptr<mpv_handle, MpvDestroy>;

}  // namespace vantrel
