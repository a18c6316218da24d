/*
 * Turns a rotation angle into an index for the filter table and joins that entry with the crop as
 * one comma-separated list.
 */
#include "ShownPicture.h"

namespace vantrel {

namespace {

// The player's filters for each number of clockwise quarter turns.
constexpr const char* kTurnFilters[] = {
    "",
    "lavfi-transpose=dir=clock",
    "lavfi-hflip,lavfi-vflip",
    "lavfi-transpose=dir=cclock",
};

}  // namespace

ShownPicture::ShownPicture(std::int64_t clockwiseDegrees)
{
    // A C++ remainder keeps the sign, so -90 needs the + 360 to become 270.
    const std::int64_t degrees = (clockwiseDegrees % 360 + 360) % 360;
    // Rounds to the nearest quarter turn; 350 gives 395 / 90 = 4, which % 4 wraps to 0.
    m_quarterTurns = static_cast<int>((degrees + 45) / 90 % 4);
}

std::string ShownPicture::Filters(const std::optional<PlayRequest::Crop>& crop) const
{
    std::string filters = kTurnFilters[m_quarterTurns];
    if (crop) {
        if (!filters.empty())
            filters += ',';
        filters += "lavfi-crop=w=" + std::to_string(crop->width) +
                   ":h=" + std::to_string(crop->height) + ":x=" + std::to_string(crop->x) +
                   ":y=" + std::to_string(crop->y);
    }
    return filters;
}

}  // namespace vantrel
