#pragma once

#include <string>

#include "StreamFacts.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace kestrum {

// True when the pictures of `source` are to be tone mapped to BT.709 SDR for an output in
// `targetFormat`: an HDR source (PQ or HLG) coded into fewer than 10 bits, which would show
// grey and washed out were its signal kept as it is. Outputs of 10 bits or more stay HDR.
bool NeedsToneMap(const VideoSource& source, AVPixelFormat targetFormat);

// True when the tone-mapped pictures for `format` are in full range: RGB, palette and the
// JPEG-range YUV formats; limited range otherwise.
bool ToneMapsToFullRange(AVPixelFormat format);

// The filter-graph text that takes the source's HDR pictures to BT.709 SDR: to linear light
// (zscale, a nominal peak of 100 cd/m2), in 32-bit float RGB, to BT.709 primaries, compressed
// by the Hable curve (tonemap, no desaturation), then to the BT.709 transfer and matrix in
// limited range (full range for an RGB or palette target), and last `targetFormat` (none for
// AV_PIX_FMT_NONE: a later step chooses it). The source's transfer, primaries, matrix and
// range are named where known, so pictures whose frames lack them are read right.
std::string ToneMapSteps(const VideoSource& source, AVPixelFormat targetFormat);

}  // namespace kestrum
