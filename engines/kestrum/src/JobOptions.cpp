#include "JobOptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "kestrum/EncoderLine.h"

namespace kestrum {

namespace {

// The longest side any picture of FFmpeg has: its pictures keep (width + 128) * (height + 128)
// below INT_MAX / 8 (av_image_check_size), here with the other side 1. The program writes the
// source's own size as "-s" when the preset's size is "Auto", so the line takes every side a
// source can have; whether the encoder codes the size, the encoder's choice says.
constexpr int kLongestPictureSide = std::numeric_limits<int>::max() / 8 / 129 - 128;

template <typename T>
bool ParseNumber(std::string_view text, T& value)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

template <typename T>
bool ParseNonNegative(std::string_view text, T& value)
{
    return ParseNumber(text, value) && value >= 0;
}

// Two numbers joined by `separator` ("320x240", "30000/1001", "0:1").
bool ParsePairOf(std::string_view text, char separator, int& a, int& b)
{
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return false;
    return ParseNumber(text.substr(0, at), a) && ParseNumber(text.substr(at + 1), b);
}

// "all", "none" or numbers from 1 joined by commas ("1,3"), each once.
bool ParseSubtitleChoice(std::string_view text, JobOptions& job)
{
    job.subtitles.clear();
    job.allSubtitles = text == "all";
    if (job.allSubtitles || text == "none")
        return true;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        int number = 0;
        if (!ParseNumber(text.substr(0, comma), number) || number < 1 ||
            std::find(job.subtitles.begin(), job.subtitles.end(), number) != job.subtitles.end())
            return false;
        job.subtitles.push_back(number);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return false;
    }
    return false;
}

struct Parser {
    JobOptions& job;
    std::int64_t pendingOffset = 0;
};

using Handler = bool (*)(Parser& p, std::string_view value);

// What one option of the line sets.
struct OptionHandler {
    ArgumentRowId id;
    Handler apply;
};

bool SetTag(Parser& p, const char* key, std::string_view value)
{
    p.job.metadata.emplace_back(key, std::string(value));
    return true;
}

constexpr OptionHandler kHandlers[] = {
    {kArgInput,
     [](Parser& p, std::string_view v) {
         p.job.inputs.push_back({std::string(v), p.pendingOffset});
         p.pendingOffset = 0;
         return !v.empty();
     }},
    {kArgAudioOffset,
     [](Parser& p, std::string_view v) { return ParseLineTime(v, p.pendingOffset); }},
    {kArgMap,
     [](Parser& p, std::string_view v) {
         int input = 0;
         int stream = 0;
         if (!ParsePairOf(v, ':', input, stream) || input < 0 || stream < 0)
             return false;
         p.job.maps.emplace_back(input, stream);
         return true;
     }},
    {kArgStart, [](Parser& p, std::string_view v) { return ParseLineTime(v, p.job.startMs); }},
    {kArgDuration,
     [](Parser& p, std::string_view v) { return ParseLineTime(v, p.job.durationMs); }},
    {kArgSizeLimit,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.sizeLimit); }},
    {kArgCropLeft,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropLeft); }},
    {kArgCropTop, [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropTop); }},
    {kArgCropRight,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropRight); }},
    {kArgCropBottom,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropBottom); }},
    {kArgTitle, [](Parser& p, std::string_view v) { return SetTag(p, "title", v); }},
    {kArgAuthor, [](Parser& p, std::string_view v) { return SetTag(p, "artist", v); }},
    {kArgCopyright, [](Parser& p, std::string_view v) { return SetTag(p, "copyright", v); }},
    {kArgComment, [](Parser& p, std::string_view v) { return SetTag(p, "comment", v); }},
    {kArgAlbum, [](Parser& p, std::string_view v) { return SetTag(p, "album", v); }},
    // A year or track given empty removes that tag, as an empty text does.
    {kArgYear,
     [](Parser& p, std::string_view v) {
         int year = 0;
         return (v.empty() || ParseNonNegative(v, year)) && SetTag(p, "date", v);
     }},
    {kArgTrack,
     [](Parser& p, std::string_view v) {
         int track = 0;
         return (v.empty() || ParseNonNegative(v, track)) && SetTag(p, "track", v);
     }},
    {kArgFormat,
     [](Parser& p, std::string_view v) {
         p.job.format = v;
         return !v.empty();
     }},
    {kArgNoVideo, [](Parser& p, std::string_view) { return p.job.noVideo = true; }},
    {kArgVideoCodec,
     [](Parser& p, std::string_view v) {
         p.job.videoCodec = v;
         return !v.empty();
     }},
    {kArgSize,
     [](Parser& p, std::string_view v) {
         return ParsePairOf(v, 'x', p.job.width, p.job.height) && p.job.width > 0 &&
                p.job.height > 0 && p.job.width <= kLongestPictureSide &&
                p.job.height <= kLongestPictureSide;
     }},
    {kArgFrameRate,
     [](Parser& p, std::string_view v) {
         if (v.find('/') == std::string_view::npos) {
             p.job.rateDen = 1;
             return ParseNumber(v, p.job.rateNum) && p.job.rateNum > 0;
         }
         return ParsePairOf(v, '/', p.job.rateNum, p.job.rateDen) && p.job.rateNum > 0 &&
                p.job.rateDen > 0;
     }},
    {kArgVideoBitRate,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.videoBitRate); }},
    {kArgPixelFormat,
     [](Parser& p, std::string_view v) {
         p.job.pixelFormat = v;
         return !v.empty();
     }},
    {kArgNoAudio, [](Parser& p, std::string_view) { return p.job.noAudio = true; }},
    {kArgAudioCodec,
     [](Parser& p, std::string_view v) {
         p.job.audioCodec = v;
         return !v.empty();
     }},
    {kArgChannels,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.channels) && p.job.channels <= 64;
     }},
    {kArgSampleRate,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.sampleRate) && p.job.sampleRate <= 768000;
     }},
    {kArgAudioBitRate,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.audioBitRate); }},
    {kArgQuality,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.quality) && p.job.quality <= 63;
     }},
    {kArgSpeed,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.speed) && p.job.speed <= 13;
     }},
    {kArgBitDepth,
     [](Parser& p, std::string_view v) {
         return ParseNumber(v, p.job.bitDepth) && (p.job.bitDepth == 8 || p.job.bitDepth == 10);
     }},
    {kArgOverwrite, [](Parser& p, std::string_view) { return p.job.overwrite = true; }},
    {kArgThreads,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.threads) && p.job.threads <= 256;
     }},
    {kArgNoTags, [](Parser& p, std::string_view) { return p.job.noSourceTags = true; }},
    {kArgAllAudio, [](Parser& p, std::string_view) { return p.job.allAudio = true; }},
    {kArgSubtitles, [](Parser& p, std::string_view v) { return ParseSubtitleChoice(v, p.job); }},
    {kArgBurnSubtitles,
     [](Parser& p,
        std::string_view
            v) { return ParseNumber(v, p.job.burnSubtitles) && p.job.burnSubtitles >= 1; }},
    {kArgFitInside, [](Parser& p, std::string_view) { return p.job.fitInside = true; }},
    {kArgMeasureLoudness, [](Parser& p, std::string_view) { return p.job.measureLoudness = true; }},
    {kArgLoudness, [](Parser& p, std::string_view v) { return ParseTrackGains(v, p.job.trackGains); }},
    {kArgTruePeak,
     [](Parser& p, std::string_view v) {
         return ReadLoudnessNumber(v, p.job.peakCeiling) && p.job.peakCeiling >= -9 &&
                p.job.peakCeiling <= 0;
     }},
    {kArgFitSize,
     [](Parser& p,
        std::string_view v) { return ParseNumber(v, p.job.fitSize) && p.job.fitSize > 0; }},
};

static_assert(std::size(kHandlers) == kEncoderOptionCount - kArgInput,
              "every option of the line has a handler");

// What the option of row `id` sets, or nullptr for a row without a handler.
const OptionHandler* FindHandler(std::size_t id)
{
    const auto it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                 [id](const OptionHandler& handler) { return handler.id == id; });
    return it == std::end(kHandlers) ? nullptr : &*it;
}

}  // namespace

bool ParseJobOptions(std::string_view line, JobOptions& job, std::string& error)
{
    // The line is taken apart by the reader the program's own checks use (EncoderLine.h), so
    // that both see the same inputs and output.
    std::vector<LineArgument> arguments;
    if (!ReadArgumentLine(line, arguments, error))
        return false;
    Parser parser{job};
    for (const LineArgument& argument : arguments) {
        if (argument.row == kArgOutput) {
            job.output = argument.value;
            continue;
        }
        const OptionHandler* handler = FindHandler(argument.row);
        const std::string_view option = kEncoderOptions[argument.row].option;
        if (handler == nullptr || !handler->apply(parser, argument.value)) {
            error = "Invalid value \"" + argument.value + "\" for the option \"" +
                    std::string(option) + "\".";
            return false;
        }
    }
    if (job.inputs.empty()) {
        error = "No input file is named.";
        return false;
    }
    if (job.output.empty() && !job.measureLoudness) {
        error = "No output file is named.";
        return false;
    }
    return true;
}

}  // namespace kestrum
