#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellumar {
struct ConversionItem;
}

namespace pellumar::cli {

// The per-file settings the command line gives every input; unset fields leave the item's own.
struct ItemSettings {
    struct Range {
        std::int32_t startMs = 0;
        std::int32_t endMs = 0;  // after startMs
    };
    struct Crop {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    std::optional<Range> range;
    std::optional<std::int64_t> sizeLimitBytes;
    std::optional<std::int64_t> fitSizeBytes;  // the whole range fitted into this size
    std::optional<Crop> crop;
    bool cropAuto = false;                 // crop each file's black borders, found by the engine
    std::optional<std::string> audioPath;  // the replacement audio as given
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> copyright;
    std::optional<std::string> comment;
    std::optional<std::string> album;
    std::optional<std::int32_t> year;
    std::optional<std::int32_t> track;
    bool noTags = false;  // --no-tags: the outputs get no tag of the inputs
    // --burn-subtitles N: the input's subtitle stream N (from 1) drawn onto the picture.
    std::optional<std::int32_t> burnSubtitles;
    bool allAudio = false;  // --all-audio: every audio track of each input
    // --subtitles: the subtitle streams kept, as the item writes them ("" every one, "none",
    // "1,3"); unset: the item's own.
    std::optional<std::string> subtitles;

    // True when any tag is given: the item then writes its tags.
    bool HasTags() const;
};

// Puts `settings` into an inspected `item`: the range, size limit and crop with their flags,
// whether every audio track is converted, which subtitle streams are kept and which is burnt
// into the picture,
// the given tags over the file's own (switching kItemWriteTags on; with noTags the tags not
// given are cleared, so that none of the file's is written), and, when `audio` is not
// null, its replacement audio (path and media information of an item on which
// SetReplacementAudio succeeded). Range and crop are corrected later by FillOptions.
void ApplyItemSettings(const ItemSettings& settings, const ConversionItem* audio,
                       ConversionItem& item);

}  // namespace pellumar::cli
