#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// How the pictures of a video stream are shown: its display matrix may ask for them to be
// turned by quarter turns and mirrored, as phones tag the clips they record upright. Players
// show the turned picture, so the engine reports, crops, scales and writes that picture.
struct DisplayRotation {
    // The filters that turn a decoded picture into the shown one ("transpose=dir=clock",
    // "hflip", ...); empty when the picture is shown as stored.
    std::string filters;
    // The shown picture's width is the stored height and its height the stored width.
    bool swapsSides = false;
};

// The rotation that the matrix (FFmpeg's layout of the display matrix: a b u / c d v / x y w)
// asks for. A turn by an angle between quarter turns counts as the nearest quarter turn; a
// singular matrix as no turn.
DisplayRotation RotationOfMatrix(const std::int32_t matrix[9]);

// The rotation of `stream`, from the display matrix in its side data; none when it has none.
DisplayRotation RotationOfStream(const AVStream* stream);

}  // namespace kestrum
