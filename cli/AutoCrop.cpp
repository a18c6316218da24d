/*
 * Turns the borders the engine detects in an item's file into that item's crop, writing to the
 * item only once detection has succeeded, so both early returns leave it untouched.
 */
#include "AutoCrop.h"

#include "core/engine/ConversionItem.h"
#include "core/engine/MediaQueries.h"

namespace pellumar::cli {

AutoCrop ApplyDetectedCrop(ConversionEngine& engine, ConversionItem& item, std::ostream& err)
{
    if (item.inputInfo.SelectedVideoIndex() < 0) {
        err << "pellumar-cli: " << item.inputPath
            << ": has no video to look for black borders in; skipped\n";
        return AutoCrop::NoVideo;
    }
    BorderMargins borders;
    std::string error;
    if (!DetectBorders(engine, item.inputPath, borders, error)) {
        err << "pellumar-cli: " << item.inputPath << ": " << error << "\n";
        return AutoCrop::Failed;
    }
    // Drops any earlier crop first; with four zero margins only this flag changes and the old
    // margin values stay in their fields.
    item.flags &= ~kItemCrop;
    // One non-zero side is enough: 0,60,0,60 also stores the zeros, replacing older left and right
    // margins.
    if (borders.left > 0 || borders.top > 0 || borders.right > 0 || borders.bottom > 0) {
        item.flags |= kItemCrop;
        item.cropLeft = borders.left;
        item.cropTop = borders.top;
        item.cropRight = borders.right;
        item.cropBottom = borders.bottom;
    }
    err << "pellumar-cli: " << item.inputPath << ": black borders " << borders.left << ","
        << borders.top << "," << borders.right << "," << borders.bottom << " (L,T,R,B) in "
        << borders.frames << (borders.frames == 1 ? " picture" : " pictures") << "\n";
    return AutoCrop::Cropped;
}

}  // namespace pellumar::cli
