#pragma once

#include <map>
#include <string>
#include <vector>

namespace pellumar::test {

// Runs `program` with `arguments`; returns its exit status (-1 when it could not run or timed
// out) and, when asked, what it wrote to standard output.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               std::string* output = nullptr, int timeoutMs = 300000);

// A generated clip: test pattern video and sine tones, made by the ffmpeg program (fixtures
// only; the product never runs it).
struct ClipSpec {
    double seconds = 2.0;
    bool video = true;
    int width = 320;
    int height = 240;
    std::string rate = "25";  // frame rate as ffmpeg reads it ("30000/1001")
    int audioStreams = 1;     // 0 for none
    int sampleRate = 44100;
    int channels = 2;
    std::string videoCodec = "mpeg4";  // encoders of the fixture file
    std::string audioCodec = "aac";
    std::vector<std::string> extra;  // more output options (metadata, ...)
};

// Writes the clip to `path` (the container follows the extension). True on success.
bool MakeClip(const std::string& path, const ClipSpec& spec);

// A clip kept in the build tree's media cache (PELLUMAR_TEST_MEDIA_DIR, else the temporary
// folder) under `name`, made on first use. Safe when several test processes ask at once.
// Empty when the clip cannot be made.
std::string CachedClip(const std::string& name, const ClipSpec& spec);

// A ten-hour clip (640x480 H.264 in Matroska, no audio) that shows a still grey picture every
// ten seconds: 140 KB, made in about a second, yet a preset with a fixed frame rate makes 25
// frames of each of its seconds, 900,000 in all: minutes of work for the engine (seven to H.264
// on 15 cores), where a test acts within moments of the item's start, and the engine reports
// progress after every ten seconds of it. For the tests that act on a conversion in the middle.
// Cached as CachedClip's clips are.
std::string LongConversionClip();

// What ffprobe says of a file: the independent oracle of the tests.
struct ProbedStream {
    std::string type;  // "video", "audio", ...
    std::string codec;
    int width = 0;
    int height = 0;
    std::string frameRate;  // avg_frame_rate, "25/1"
    int sampleRate = 0;
    int channels = 0;
    std::string pixelFormat;
    std::string sampleFormat;
    std::string codecTag;  // codec_tag_string, "hvc1"
    int bitsPerRawSample = 0;
    std::string colorSpace;  // color_space, color_primaries, color_transfer ("bt709")
    std::string colorPrimaries;
    std::string colorTransfer;
    double startTime = 0;
    double duration = 0;
};

struct ProbedFile {
    bool ok = false;
    std::string format;  // format_name, "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;
    std::vector<ProbedStream> streams;
    std::map<std::string, std::string> tags;  // lower-case keys

    const ProbedStream* First(const std::string& type) const;
    int Count(const std::string& type) const;
};

ProbedFile Probe(const std::string& path);

// Decoded frame count of the first video stream (ffprobe -count_frames), or -1.
int CountVideoFrames(const std::string& path);

}  // namespace pellumar::test
