/*
 * Turns a conversion item into playback options: input and output need only a file path, while the
 * preview adds to the input what the item's flags enable.
 */
#include "core/player/ItemPlayback.h"

#include "core/engine/ConversionItem.h"
#include "core/player/PlayerOptions.h"

namespace pellumar {

std::optional<CropMargins> FillPlayerOptions(const ConversionItem& item, PlaySource source,
                                             PlayerOptions& options)
{
    // Input and output set only the file, so without this a crop or audio file from earlier use
    // would remain.
    options.Reset();
    switch (source) {
        case PlaySource::Input:
            options.file = item.inputPath;
            return std::nullopt;
        case PlaySource::Output:
            options.file = item.outputPath;
            return std::nullopt;
        case PlaySource::Preview:
            break;
    }
    options.file = item.inputPath;
    if ((item.flags & kItemReplacementAudio) != 0)
        options.audioFile = item.audioPath;
    // The flag decides, not the margins: four zero margins still return a value.
    if ((item.flags & kItemCrop) == 0)
        return std::nullopt;
    const KestrumStreamInfo* video = item.inputInfo.SelectedVideo();
    const int width = video != nullptr ? video->width : 0;
    const int height = video != nullptr ? video->height : 0;
    options.cropX = item.cropLeft;
    options.cropY = item.cropTop;
    // A width of 1920 with 100 cut left and 20 right leaves 1800.
    options.cropWidth = width - item.cropRight - item.cropLeft;
    options.cropHeight = height - item.cropBottom - item.cropTop;
    return CropMargins{item.cropLeft, item.cropTop, item.cropRight, item.cropBottom};
}

}  // namespace pellumar
