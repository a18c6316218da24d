#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrum/LoudnessLine.h"

namespace pellumar {

// Bits of EngineOptions::sourceTags, one per tag field.
enum TagField : std::uint32_t {
    kTagTitle = 1u << 0,
    kTagAuthor = 1u << 1,
    kTagCopyright = 1u << 2,
    kTagComment = 1u << 3,
    kTagAlbum = 1u << 4,
    kTagYear = 1u << 5,
    kTagTrack = 1u << 6,
};

// What one engine run must do, collected by the conversion run, the catalogue's formats and the
// snapshot, and turned into the engine's argument line by BuildArgumentLine. Value-initialised
// members are the reset values; only values that are "set" (see the builder) reach the line.
struct EngineOptions {
    std::string inputPath;
    std::int32_t start = 0;      // ms into the input where reading starts
    std::int32_t duration = 0;   // ms to convert
    std::int64_t sizeLimit = 0;  // bytes; stop when the output reaches it
    std::string containerFormat;
    std::string outputPath;
    bool overwrite = true;
    std::int32_t map1Input = -1;
    std::int32_t map1Stream = -1;
    std::int32_t map2Input = -1;
    std::int32_t map2Stream = -1;
    std::string audioInputPath;         // second input that supplies the audio
    std::int32_t audioInputOffset = 0;  // ms applied to the second input
    bool audioDisabled = false;
    std::string audioCodec;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;    // Hz
    std::int32_t audioBitRate = 0;  // bit/s
    std::int32_t cropLeft = 0;
    std::int32_t cropTop = 0;
    std::int32_t cropRight = 0;
    std::int32_t cropBottom = 0;
    bool videoDisabled = false;
    std::string videoCodec;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool fitInside = false;  // width x height bounds the picture instead of framing it
    std::int32_t frameRateNum = 0;
    std::int32_t frameRateDen = 0;
    std::int32_t videoBitRate = 0;   // bit/s
    std::int32_t videoQuality = 0;   // constant quality; 0 = the bit rate applies
    std::int32_t videoSpeed = 0;     // a step of the encoder's speed scale; 0 = its default
    std::int32_t videoBitDepth = 0;  // bits per sample; 0 = 8
    std::int32_t pixelFormat = -1;   // index into PixelFormatNames(); -1 = not set
    std::string title;
    std::string author;
    std::string copyright;
    std::string comment;
    std::string album;
    std::string sixthTag;  // carried, never written
    std::int32_t year = 0;
    std::int32_t track = -1;
    // Set when the item writes its tags: the fields above are then all given, and one given
    // empty (year 0, track -1) removes its tag from the output. Those whose TagField bit is in
    // `sourceTags` hold what the source has already; while the source's tags are kept (which
    // the engine copies whole) they are not written. Unset, the non-empty fields are written.
    bool writeTags = false;
    std::uint32_t sourceTags = 0;
    bool keepSourceTags = true;  // false: none of the source's tags reaches the output
    bool allAudio = false;       // every audio stream of the input, the chosen one first
    // The subtitle streams kept, as the line writes them: empty (every one the output can
    // hold), "none", or numbers from 1 among the input's subtitle streams ("1,3").
    std::string subtitles;
    std::int32_t burnSubtitles = 0;  // the subtitle stream drawn onto the picture, or 0
    std::string extraOptions;        // appended verbatim to the line
    // The engine measures the sound's loudness per track and writes nothing.
    bool measureLoudness = false;
    // The loudness gain of each audio track with what was measured of it; empty for none.
    std::vector<kestrum::TrackGain> trackGains;
    std::int64_t fitSize = 0;  // bytes the whole range is converted into, or 0

    void Reset() { *this = EngineOptions{}; }
};

}  // namespace pellumar
