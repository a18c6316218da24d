/*
 * Fills a list item from what the engine reports about its files and compares the settings of two
 * items. Both inspecting methods store the path before asking the engine, so the path changes even
 * when the inspection fails.
 */
#include "core/engine/ConversionItem.h"

#include "core/engine/MediaQueries.h"

namespace pellumar {

bool ConversionItem::SettingsEqual(const ConversionItem& o) const
{
    // Ranges, margins and the audio path count even while their flag bits are off, so items that
    // would convert alike can still compare unequal.
    return flags == o.flags && inputPath == o.inputPath && rangeStart == o.rangeStart &&
           rangeEnd == o.rangeEnd && sizeLimit == o.sizeLimit && cropLeft == o.cropLeft &&
           cropTop == o.cropTop && cropRight == o.cropRight && cropBottom == o.cropBottom &&
           audioPath == o.audioPath && title == o.title && author == o.author &&
           copyright == o.copyright && comment == o.comment && album == o.album &&
           sixthTag == o.sixthTag && year == o.year && track == o.track && allAudio == o.allAudio &&
           subtitles == o.subtitles && burnSubtitles == o.burnSubtitles &&
           inputInfo.SelectedAudioIndex() == o.inputInfo.SelectedAudioIndex() &&
           inputInfo.SelectedVideoIndex() == o.inputInfo.SelectedVideoIndex() &&
           audioInfo.SelectedAudioIndex() == o.audioInfo.SelectedAudioIndex();
}

int ConversionItem::InspectInput(ConversionEngine& engine, const std::string& path)
{
    inputPath = path;
    const int result = Inspect(engine, path, inputInfo);
    // On 0 or -1 the range and tags keep their earlier values although inputPath is already the
    // new one.
    if (result != 1)
        return result;
    // Only the bounds are reset; the kItemRange bit in flags stays as it was.
    rangeStart = 0;
    rangeEnd = inputInfo.DurationMs();
    title = inputInfo.Title();
    author = inputInfo.Author();
    copyright = inputInfo.Copyright();
    comment = inputInfo.Comment();
    album = inputInfo.Album();
    sixthTag = inputInfo.SixthTag();
    year = inputInfo.Block().year;
    track = inputInfo.Block().track;
    return 1;
}

bool ConversionItem::SetReplacementAudio(ConversionEngine& engine, const std::string& path)
{
    audioPath = path;
    const bool usable =
        Inspect(engine, path, audioInfo) == 1 && audioInfo.SelectedAudio() != nullptr;
    // Only this bit changes: flags 0x10001 become 0x1 for a file without usable audio, while
    // audioPath still names that file.
    if (usable)
        flags |= kItemReplacementAudio;
    else
        flags &= ~static_cast<std::uint32_t>(kItemReplacementAudio);
    return usable;
}

}  // namespace pellumar
