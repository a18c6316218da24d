#pragma once

#include <optional>

namespace pellumar {

struct ConversionItem;
struct PlayerOptions;

// What of a conversion item a playback plays.
enum class PlaySource {
    Input,    // the input file as it is
    Output,   // the converted file
    Preview,  // the input with the item's crop and replacement audio
};

// The item's crop as margins of the source picture (left, top, right, bottom), in pixels.
struct CropMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Fills `options` (reset first) with the file, crop and replacement audio that playing
// `source` of `item` needs; the caller adds its window and video output. The preview's crop
// is the rectangle the margins leave of the selected video stream. Returns the margins a
// preview crops by, for the video window to lay the picture out; nullopt when nothing is
// cropped. The item is not changed.
std::optional<CropMargins> FillPlayerOptions(const ConversionItem& item, PlaySource source,
                                             PlayerOptions& options);

}  // namespace pellumar
