#include "core/engine/ItemOptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/catalog/OutputFormat.h"
#include "core/engine/AudioTrackRule.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/CroppedSize.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "core/engine/SubtitleRule.h"

namespace pellumar {

namespace {

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::int32_t EvenCrop(std::int32_t value)
{
    return value <= 0 ? 0 : value & ~1;
}

// The item's range as a run converts it: {start, end} in ms of the input.
std::pair<std::int32_t, std::int32_t> CorrectedRange(const ConversionItem& item)
{
    const std::int32_t length = item.inputInfo.DurationMs();
    const std::int32_t start =
        item.rangeStart <= 0 || item.rangeStart >= length ? 0 : item.rangeStart;
    const std::int32_t end = item.rangeEnd <= 0 || item.rangeEnd > length ? length : item.rangeEnd;
    return {start, end};
}

}  // namespace

void NormaliseItem(ConversionItem& item)
{
    if ((item.flags & kItemRange) != 0)
        std::tie(item.rangeStart, item.rangeEnd) = CorrectedRange(item);
    if ((item.flags & kItemCrop) != 0) {
        item.cropLeft = EvenCrop(item.cropLeft);
        item.cropTop = EvenCrop(item.cropTop);
        item.cropRight = EvenCrop(item.cropRight);
        item.cropBottom = EvenCrop(item.cropBottom);
    }
}

std::string FillOptions(const ConversionItem& item, EngineOptions& options)
{
    options.Reset();
    if (!FileExists(item.inputPath))
        return "The input \"" + item.inputPath + "\" is gone.";
    options.inputPath = item.inputPath;
    const MediaInfo& input = item.inputInfo;
    const std::int32_t length = input.DurationMs();

    if (input.AudioStreams().size() > 1 || input.VideoStreams().size() > 1) {
        options.map1Input = 0;
        options.map1Stream = input.SelectedVideoIndex();
        options.map2Input = 0;
        options.map2Stream = input.SelectedAudioIndex();
    }

    if ((item.flags & kItemRange) != 0) {
        const auto [start, end] = CorrectedRange(item);
        if (start > 0)
            options.start = start;
        if (end < length)
            options.duration = end - start;
    }

    // The size either stops the output (cutting the range) or has the whole range fitted in.
    if ((item.flags & kItemSizeLimit) != 0 && item.sizeLimit > 0) {
        if ((item.flags & kItemFitSize) != 0)
            options.fitSize = item.sizeLimit;
        else
            options.sizeLimit = item.sizeLimit;
    }

    if ((item.flags & kItemCrop) != 0) {
        const std::int32_t left = EvenCrop(item.cropLeft);
        const std::int32_t top = EvenCrop(item.cropTop);
        const std::int32_t right = EvenCrop(item.cropRight);
        const std::int32_t bottom = EvenCrop(item.cropBottom);
        if (left > 0 || top > 0 || right > 0 || bottom > 0) {
            options.cropLeft = left;
            options.cropTop = top;
            options.cropRight = right;
            options.cropBottom = bottom;
        }
    }

    const bool replacement =
        (item.flags & kItemReplacementAudio) != 0 && FileExists(item.audioPath);
    if (replacement) {
        options.audioInputPath = item.audioPath;
        options.map1Input = 0;
        options.map1Stream = input.SelectedVideoIndex();
        options.map2Input = 1;
        options.map2Stream = item.audioInfo.SelectedAudioIndex();
        // A longer replacement track must not make the output outlast the picture.
        if (options.duration <= 0)
            options.duration = length - options.start;
    }

    // Every track but for the device formats; a replacement audio is the item's sound alone.
    options.allAudio = item.allAudio && !replacement && item.preset != nullptr &&
                       AsksForAllAudioTracks(item.preset->format());
    // The Devices formats keep no subtitle stream; one drawn onto the picture is no stream.
    options.subtitles =
        item.preset != nullptr && !KeepsSubtitles(item.preset->format()) ? "none" : item.subtitles;
    options.burnSubtitles = item.burnSubtitles;

    if ((item.flags & kItemWriteTags) != 0) {
        options.title = item.title;
        options.author = item.author;
        options.copyright = item.copyright;
        options.comment = item.comment;
        options.album = item.album;
        options.year = item.year;
        options.track = item.track;
        options.writeTags = true;
        // The fields as the source has them (as inspected); the engine copies those whole.
        const std::pair<TagField, bool> same[] = {
            {kTagTitle, item.title == input.Title()},
            {kTagAuthor, item.author == input.Author()},
            {kTagCopyright, item.copyright == input.Copyright()},
            {kTagComment, item.comment == input.Comment()},
            {kTagAlbum, item.album == input.Album()},
            {kTagYear, item.year == input.Block().year},
            {kTagTrack, item.track == input.Block().track},
        };
        for (const auto& [bit, unchanged] : same) {
            if (unchanged)
                options.sourceTags |= bit;
        }
    }

    const Preset* preset = item.preset;
    if (preset == nullptr)
        return "\"" + item.inputPath + "\" has no preset to be converted with.";
    const std::optional<VideoStreamValues> video = input.SelectedVideoValues();
    const std::optional<AudioStreamValues> audio =
        replacement ? item.audioInfo.SelectedAudioValues() : input.SelectedAudioValues();
    ApplyPresetToOptions(options, *preset, video ? &*video : nullptr, audio ? &*audio : nullptr);
    KeepCroppedPictureSize(options, *preset);

    options.outputPath = item.outputPath;
    options.overwrite = true;
    return {};
}

std::int64_t ConvertedMs(const ConversionItem& item)
{
    // The range rule, read without filling anything: a batch of thousands of items weighs them
    // all at once.
    const std::int64_t length = item.inputInfo.DurationMs();
    if ((item.flags & kItemRange) == 0)
        return std::max<std::int64_t>(0, length);
    const auto [start, end] = CorrectedRange(item);
    if (end < length && end - start > 0)
        return end - start;
    return std::max<std::int64_t>(0, length - start);
}

}  // namespace pellumar
