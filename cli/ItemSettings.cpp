#include "ItemSettings.h"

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
    if (settings.crop) {
        item.flags |= kItemCrop;
        item.cropLeft = settings.crop->left;
        item.cropTop = settings.crop->top;
        item.cropRight = settings.crop->right;
        item.cropBottom = settings.crop->bottom;
    }
    if (audio != nullptr) {
        item.flags |= kItemReplacementAudio;
        item.audioPath = audio->audioPath;
        item.audioInfo = audio->audioInfo;
    }
    if (settings.HasTags()) {
        item.flags |= kItemWriteTags;
        item.title = settings.title.value_or(item.title);
        item.author = settings.author.value_or(item.author);
        item.copyright = settings.copyright.value_or(item.copyright);
        item.comment = settings.comment.value_or(item.comment);
        item.album = settings.album.value_or(item.album);
        item.year = settings.year.value_or(item.year);
        item.track = settings.track.value_or(item.track);
    }
}

}  // namespace pellumar::cli
