#include "FitInside.h"

#include <algorithm>
#include <cmath>

namespace kestrum {

namespace {

// `length` to the nearest whole pixel, at most `limit`, made even downwards, at least 2.
int EvenSide(double length, int limit)
{
    const long rounded = std::min<long>(std::lround(length), limit);
    return std::max(2, static_cast<int>(rounded) & ~1);
}

}  // namespace

PictureBox FitInsideBound(int width, int height, AVRational sampleAspect, int boundWidth,
                          int boundHeight)
{
    if (width <= 0 || height <= 0 || boundWidth <= 0 || boundHeight <= 0)
        return {};
    // The picture as shown with square pixels: its width stretched by its pixels' shape.
    const double shownWidth =
        sampleAspect.num > 0 && sampleAspect.den > 0 ? width * av_q2d(sampleAspect) : width;
    const double shownHeight = height;
    const int longSide = std::max(boundWidth, boundHeight);
    const int shortSide = std::min(boundWidth, boundHeight);
    const bool portrait = shownHeight > shownWidth;
    const int boxWidth = portrait ? shortSide : longSide;
    const int boxHeight = portrait ? longSide : shortSide;
    const double scale = std::min({1.0, boxWidth / shownWidth, boxHeight / shownHeight});
    return {EvenSide(shownWidth * scale, boxWidth), EvenSide(shownHeight * scale, boxHeight)};
}

}  // namespace kestrum
