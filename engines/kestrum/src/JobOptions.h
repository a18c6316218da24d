#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrum/LoudnessLine.h"

namespace kestrum {

struct InputSpec {
    std::string path;
    std::int64_t offsetMs = 0;  // "-itsoffset" given before this input
};

// One conversion as the argument line describes it. Zero and empty mean "not given".
struct JobOptions {
    std::vector<InputSpec> inputs;
    std::vector<std::pair<int, int>> maps;  // (input, stream)
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
    std::int64_t sizeLimit = 0;  // bytes
    int cropLeft = 0;
    int cropTop = 0;
    int cropRight = 0;
    int cropBottom = 0;
    // FFmpeg metadata keys with the values the output gets; an empty value removes the tag.
    std::vector<std::pair<std::string, std::string>> metadata;
    bool noSourceTags = false;  // "-notags": the output gets none of the source's tags
    bool allAudio = false;      // "-allaudio": every audio stream, the chosen one first
    // "-subtitles": the subtitle streams kept, by number from 1 among the input's subtitle
    // streams; `allSubtitles` (the default) keeps every one the output can hold.
    bool allSubtitles = true;
    std::vector<int> subtitles;
    int burnSubtitles = 0;  // "-burnsubtitles": the subtitle stream drawn onto the picture, or 0
    std::string format;
    bool noVideo = false;
    std::string videoCodec;
    int width = 0;
    int height = 0;
    bool fitInside = false;  // "-fit": width x height bounds the picture (FitInsideBound)
    int rateNum = 0;
    int rateDen = 0;
    std::int64_t videoBitRate = 0;
    int quality = 0;   // constant quality; 0: the bit rate (or the encoder's default) applies
    int speed = 0;     // a step of the encoder's speed scale; 0: the engine's default
    int bitDepth = 0;  // 10 for 10 bits per sample; 0: 8
    std::string pixelFormat;
    bool noAudio = false;
    std::string audioCodec;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t audioBitRate = 0;
    bool overwrite = false;
    int threads = 0;  // 0: as many as the codecs like
    // "-measureloudness": the audio is measured, nothing is written.
    bool measureLoudness = false;
    // "-loudness": the gain of each audio track, in the order the tracks are made.
    std::vector<TrackGain> trackGains;
    double peakCeiling = kDefaultPeakCeiling;  // "-truepeak", dBTP
    std::string output;
    std::int64_t fitSize = 0;  // "-fitsize": bytes the whole range is converted into
    // Set by the run that fits the range into a size, never by the line: the pass of the video
    // encoder's two (1 or 2; 0: one pass) and the file its statistics go to and come from.
    int pass = 0;
    std::string statsPath;
};

// Reads an argument line of the engine's dialect (" encoder -i "in" ... -y "out""), split the
// way the program quotes it. Every option is checked; an unknown option or a bad value fails
// with a message naming it.
bool ParseJobOptions(std::string_view line, JobOptions& job, std::string& error);

}  // namespace kestrum
