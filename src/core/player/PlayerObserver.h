#pragma once

namespace pellumar {

// What the player panel tells its host page about playback, on the user-interface thread:
// the host redraws the playing row's state picture. Each does nothing unless overridden.
class PlayerObserver {
public:
    virtual ~PlayerObserver() = default;
    virtual void PlayerStarted() {}
    virtual void PlayerPauseChanged() {}
    virtual void PlayerStopped() {}
};

}  // namespace pellumar
