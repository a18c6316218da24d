#pragma once

#include <cstdint>
#include <string>

#include "core/catalog/PresetRef.h"
#include "core/engine/MediaInfo.h"

namespace pellumar {

class ConversionEngine;

// Bits of ConversionItem::flags.
enum ItemFlag : std::uint32_t {
    kItemRange = 1u << 0,              // the time range is on
    kItemSizeLimit = 1u << 2,          // the size limit is on
    kItemFitSize = 1u << 3,            // the whole range is fitted into the size limit
    kItemCrop = 1u << 8,               // the crop margins are on
    kItemReplacementAudio = 1u << 16,  // the replacement audio is on
    kItemWriteTags = 1u << 24,         // the tags are written into the output
};

// What became of an item in a run.
enum class ItemState : int {
    Error = -1,  // also the state of a new item
    Waiting = 0,
    Converted = 2,
    Skipped = -2,
};

// One input file of the list with its media information, its per-file settings and, after a
// run, its output. The input list owns its items; runs, pages and sheets borrow them. Not
// thread-safe: a run changes an item only from its worker while the user interface offers
// nothing but Stop.
struct ConversionItem {
    std::uint32_t flags = 0;
    std::string inputPath;
    // The folder a scan found the input under (as given to the scan); empty for a file added
    // by itself or from a playlist. With "keep the folder structure" the output keeps the
    // input's path below it.
    std::string scanRoot;
    MediaInfo inputInfo;
    std::int32_t rangeStart = 0;  // ms
    std::int32_t rangeEnd = 0;    // ms
    std::int64_t sizeLimit = 0;   // bytes
    std::int32_t cropLeft = 0;
    std::int32_t cropTop = 0;
    std::int32_t cropRight = 0;
    std::int32_t cropBottom = 0;
    std::string audioPath;
    MediaInfo audioInfo;
    std::string title;
    std::string author;
    std::string copyright;
    std::string comment;
    std::string album;
    std::string sixthTag;
    std::int32_t year = 0;
    std::int32_t track = -1;
    // The streams beyond the selected ones: every audio track (the selected one first), the
    // subtitle streams kept (empty: every one the output can hold; "none"; or numbers from 1
    // among the input's subtitle streams, "1,3"), and the subtitle stream drawn onto the
    // picture (0: none).
    bool allAudio = false;
    std::string subtitles;
    std::int32_t burnSubtitles = 0;
    std::string outputPath;
    MediaInfo outputInfo;
    // The preset of the last run; reads as null once the catalogue's presets were replaced
    // (the presets manager's OK), until the next run sets it again.
    PresetRef preset;
    ItemState state = ItemState::Error;
    // Set by a run for an item it converted whose output lasts less than 90% of what was
    // expected (the input's duration as inspected, limited by the range), unless the size limit
    // ended it: the output's and the expected duration in ms. Both 0 otherwise. The item still
    // counts as converted.
    std::int32_t shortOutputMs = 0;
    std::int32_t expectedOutputMs = 0;

    bool ShortOutput() const { return expectedOutputMs > 0; }

    // Every field to its reset value.
    void Reset() { *this = ConversionItem{}; }

    // True when the per-file settings match: flags, input path, range, size limit, crop,
    // replacement audio path, tags, year and track, and the streams selected for conversion
    // (with the audio tracks and subtitles kept and burnt in)
    // (output, preset and state are not compared).
    bool SettingsEqual(const ConversionItem& other) const;

    // Takes `path` as the input and inspects it; on success the range covers the whole file and
    // the tags come from the file.
    // @return what Inspect returns (1 filled, 0 not media or missing, -1 no engine)
    int InspectInput(ConversionEngine& engine, const std::string& path);

    // Takes `path` as the replacement audio and inspects it; the replacement is switched on
    // when the file has audio, off otherwise.
    // @retval true the file's audio replaces the input's
    bool SetReplacementAudio(ConversionEngine& engine, const std::string& path);
};

}  // namespace pellumar
