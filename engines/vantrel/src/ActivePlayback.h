#pragma once

#include <functional>

#include "PlaybackSession.h"

namespace vantrel {

// The one playback of the process that the control codes (301 to 402, and 103) reach: they
// carry no handle, so the engine keeps the running session here. This is the engine's only
// process-wide mutable state.
//
// Threads: every function may be called from any thread. A control call holds the session for
// its whole length; ending the registration waits for such calls, so a session is never
// destroyed under a control call.
class ActivePlaybackScope {
public:
    // Registers `session` as the running playback unless another one runs (see Registered).
    explicit ActivePlaybackScope(PlaybackSession& session);
    // Ends the registration after the control calls in progress have returned.
    ~ActivePlaybackScope();
    ActivePlaybackScope(const ActivePlaybackScope&) = delete;
    ActivePlaybackScope& operator=(const ActivePlaybackScope&) = delete;

    bool Registered() const { return m_registered; }

private:
    bool m_registered = false;
};

// Runs `control` on the running session and returns its result; VANTREL_ERROR_ARGUMENT when
// no playback runs.
int WithActivePlayback(const std::function<int(PlaybackSession&)>& control);

}  // namespace vantrel
