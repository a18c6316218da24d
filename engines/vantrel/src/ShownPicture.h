#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "PlayRequest.h"

namespace vantrel {

// How the picture of a video track is shown: turned by whole quarter turns as the track's
// display rotation asks (phones tag the clips they record upright). The engine turns it in the
// player's filter chain, ahead of the crop, so that a crop and the reported sizes refer to the
// shown picture, as they do for the conversion engine.
class ShownPicture {
public:
    ShownPicture() = default;
    // `clockwiseDegrees` as the player reports a track's rotation; an angle between quarter
    // turns counts as the nearest quarter turn.
    explicit ShownPicture(std::int64_t clockwiseDegrees);

    // Clockwise quarter turns, 0 to 3.
    int QuarterTurns() const { return m_quarterTurns; }
    // The shown picture's width is the stored height and its height the stored width.
    bool SwapsSides() const { return m_quarterTurns % 2 == 1; }

    // The player's filter list ("vf") for showing the picture with `crop` (in the shown
    // picture's pixels): the turn, then the crop. Empty when there is neither.
    std::string Filters(const std::optional<PlayRequest::Crop>& crop) const;

private:
    int m_quarterTurns = 0;
};

}  // namespace vantrel
