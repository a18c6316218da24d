#pragma once

#include <ostream>

namespace pellumar {
class ConversionEngine;
struct ConversionItem;
}  // namespace pellumar

namespace pellumar::cli {

enum class AutoCrop {
    Cropped,  // the item crops its file's black borders (none when there are none)
    NoVideo,  // the file has no video: nothing to crop
    Failed,   // the engine could not find the borders
};

// --crop auto for one inspected item: asks the engine for the black borders of its file and
// makes them the item's crop (its crop is off when there are none). Says on `err` what it found
// or, for NoVideo and Failed, why the item is set aside ("skipped" and the engine's reason
// respectively); the item is then left as it was.
AutoCrop ApplyDetectedCrop(ConversionEngine& engine, ConversionItem& item, std::ostream& err);

}  // namespace pellumar::cli
