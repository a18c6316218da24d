/*
 * Clears the size in the options when a crop, an automatic size and a codec that takes any frame
 * size come together; in other cases the options stay untouched.
 */
#include "core/engine/CroppedSize.h"

#include "core/catalog/Preset.h"
#include "core/catalog/VideoCodec.h"
#include "core/engine/EngineOptions.h"

namespace pellumar {

void KeepCroppedPictureSize(EngineOptions& options, const Preset& preset)
{
    const bool cropped = options.cropLeft > 0 || options.cropTop > 0 || options.cropRight > 0 ||
                         options.cropBottom > 0;
    const PresetSettings& asked = preset.settings();
    // One side left at 0 is enough: 1280 x 0 counts as automatic.
    const bool automatic = asked.width <= 0 || asked.height <= 0;
    const VideoCodec* codec = preset.videoCodec();
    if (!cropped || !automatic || codec == nullptr || (codec->flags & kAnyFrameSize) == 0)
        return;
    options.width = 0;
    options.height = 0;
}

}  // namespace pellumar
