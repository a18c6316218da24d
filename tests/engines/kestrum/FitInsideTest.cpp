// A bound scales a picture down to fit inside it, turned to the picture's own orientation,
// never up, with square pixels and even sides.
#include <gtest/gtest.h>

#include <tuple>

#include "FitInside.h"

namespace kestrum {
namespace {

// Runs a table of pictures and bounds through FitInsideBound and compares both sides of the
// result, then checks that unusable sizes give an empty box instead of a minimum one.
TEST(FitInsideBound, ScalesDownInThePicturesOwnOrientation)
{
    const struct {
        const char* name;
        int width, height;
        // Pixel width over height: 16/15 widens 720 to 768 before the bound is applied. The 0/1
        // row expects the same fit as square pixels.
        AVRational sampleAspect;
        int boundWidth, boundHeight;
        // For 2400x1000 the width decides: 1000 * 1280 / 2400 is 533.3, which goes down to the
        // even 532. For 4000x2 the height would be 0.64, so it is held at 2.
        int fitWidth, fitHeight;
    } rows[] = {
        {"landscape into a landscape bound", 1920, 1080, {1, 1}, 1280, 720, 1280, 720},
        {"portrait stands the bound on its end", 1080, 1920, {1, 1}, 1280, 720, 720, 1280},
        {"a bound given portrait fits a landscape picture too",
         1920,
         1080,
         {0, 1},
         720,
         1280,
         1280,
         720},
        {"never enlarged", 640, 360, {1, 1}, 1280, 720, 640, 360},
        {"anamorphic pixels made square before the fit", 720, 576, {16, 15}, 1280, 720, 768, 576},
        {"anamorphic and too large", 1440, 1080, {4, 3}, 1280, 720, 1280, 720},
        {"the narrower side decides", 1000, 1000, {1, 1}, 1280, 720, 720, 720},
        {"odd sides rounded down to even", 1281, 721, {1, 1}, 1920, 1080, 1280, 720},
        {"proportions other than the bound's", 2400, 1000, {1, 1}, 1280, 720, 1280, 532},
        {"a sliver keeps two pixels", 4000, 2, {1, 1}, 1280, 720, 1280, 2},
    };
    for (const auto& row : rows) {
        // A failed EXPECT lets the loop go on, so the trace tells which row it came from.
        SCOPED_TRACE(row.name);
        const PictureBox fit = FitInsideBound(row.width, row.height, row.sampleAspect,
                                              row.boundWidth, row.boundHeight);
        EXPECT_EQ(fit.width, row.fitWidth);
        EXPECT_EQ(fit.height, row.fitHeight);
    }
}

TEST(FitInsideBound, APictureOrBoundOfNoSizeGivesNone)
{
    // Zero and negative sides must both give 0x0, not the two-pixel minimum.
    for (const auto& [width, height, boundWidth, boundHeight] :
         {std::tuple{0, 1080, 1280, 720}, std::tuple{1920, 0, 1280, 720},
          std::tuple{1920, 1080, 0, 720}, std::tuple{-2, 1080, 1280, 720}}) {
        const PictureBox fit = FitInsideBound(width, height, {1, 1}, boundWidth, boundHeight);
        EXPECT_EQ(fit.width, 0);
        EXPECT_EQ(fit.height, 0);
    }
}

}  // namespace
}  // namespace kestrum
