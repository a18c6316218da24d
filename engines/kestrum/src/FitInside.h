#pragma once

extern "C" {
#include <libavutil/rational.h>
}

namespace kestrum {

struct PictureBox {
    int width = 0;
    int height = 0;
};

// The frame of a `width` x `height` picture whose pixels are `sampleAspect` wide (0/1: square)
// when a `boundWidth` x `boundHeight` box bounds it: shown with square pixels, scaled down (never
// up) to fit inside the box turned to the picture's own orientation (a portrait picture fits a
// landscape box stood on its end), with even sides of at least 2. {0, 0} for a picture of no
// known size.
PictureBox FitInsideBound(int width, int height, AVRational sampleAspect, int boundWidth,
                          int boundHeight);

}  // namespace kestrum
