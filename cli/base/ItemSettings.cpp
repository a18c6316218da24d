#include "base/ItemSettings.h"

#include "core/engine/ConversionItem.h"

namespace pellumar::cli {

bool ItemSettings::HasTags() const
{
    return title || author || copyright || comment || album || year || track;
}

void ApplyItemSettings(const ItemSettings& settings, const ConversionItem* audio,
                       ConversionItem& item)
{
    if (settings.range) {
        item.flags |= kItemRange;
        item.rangeStart = settings.range->startMs;
        item.rangeEnd = settings.range->endMs;
    }
    if (settings.sizeLimitBytes) {
        item.flags |= kItemSizeLimit;
        item.sizeLimit = *settings.sizeLimitBytes;
    }
    if (settings.fitSizeBytes) {
        item.flags |= kItemSizeLimit | kItemFitSize;
        item.sizeLimit = *settings.fitSizeBytes;
    }
    if (settings.crop) {
        item.flags |= kItemCrop;
        item.cropLeft = settings.crop->left;
        item.cropTop = settings.crop->top;
        item.cropRight = settings.crop->right;
        item.cropBottom = settings.crop->bottom;
    }
    if (settings.allAudio)
        item.allAudio = true;
    if (settings.subtitles)
        item.subtitles = *settings.subtitles;
    if (settings.burnSubtitles)
        item.burnSubtitles = *settings.burnSubtitles;
    if (audio != nullptr) {
        item.flags |= kItemReplacementAudio;
        item.audioPath = audio->audioPath;
        item.audioInfo = audio->audioInfo;
    }
    if (settings.HasTags()) {
        item.flags |= kItemWriteTags;
        const ConversionItem none;
        const ConversionItem& kept = settings.noTags ? none : item;
        item.title = settings.title.value_or(kept.title);
        item.author = settings.author.value_or(kept.author);
        item.copyright = settings.copyright.value_or(kept.copyright);
        item.comment = settings.comment.value_or(kept.comment);
        item.album = settings.album.value_or(kept.album);
        item.year = settings.year.value_or(kept.year);
        item.track = settings.track.value_or(kept.track);
    }
}

}  // namespace pellumar::cli
