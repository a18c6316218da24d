#include "JobOptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "catalog/ValueText.h"
#include "engine/ArgumentLine.h"

namespace kestrum {

namespace {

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

// A time: "hh:mm:ss.mmm" or a number of seconds.
bool ParseTimeText(std::string_view text, std::int64_t& ms)
{
    if (text.empty() || (text.front() != '-' && (text.front() < '0' || text.front() > '9')))
        return false;
    ms = pellumar::ParseTime(text);
    return ms >= 0;
}

struct Parser {
    JobOptions& job;
    std::int64_t pendingOffset = 0;
};

using Handler = bool (*)(Parser& p, std::string_view value);

// One option of the dialect: its name, whether a value follows, and what it sets.
struct OptionRow {
    std::string_view name;
    bool takesValue;
    Handler apply;
};

bool SetTag(Parser& p, const char* key, std::string_view value)
{
    p.job.metadata.emplace_back(key, std::string(value));
    return true;
}

constexpr OptionRow kOptions[] = {
    {"-i", true,
     [](Parser& p, std::string_view v) {
         p.job.inputs.push_back({std::string(v), p.pendingOffset});
         p.pendingOffset = 0;
         return !v.empty();
     }},
    {"-itsoffset", true,
     [](Parser& p, std::string_view v) { return ParseTimeText(v, p.pendingOffset); }},
    {"-map", true,
     [](Parser& p, std::string_view v) {
         int input = 0;
         int stream = 0;
         if (!ParsePairOf(v, ':', input, stream) || input < 0 || stream < 0)
             return false;
         p.job.maps.emplace_back(input, stream);
         return true;
     }},
    {"-ss", true, [](Parser& p, std::string_view v) { return ParseTimeText(v, p.job.startMs); }},
    {"-t", true, [](Parser& p, std::string_view v) { return ParseTimeText(v, p.job.durationMs); }},
    {"-fs", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.sizeLimit); }},
    {"-cropleft", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropLeft); }},
    {"-croptop", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropTop); }},
    {"-cropright", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropRight); }},
    {"-cropbottom", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.cropBottom); }},
    {"-title", true, [](Parser& p, std::string_view v) { return SetTag(p, "title", v); }},
    {"-author", true, [](Parser& p, std::string_view v) { return SetTag(p, "artist", v); }},
    {"-copyright", true, [](Parser& p, std::string_view v) { return SetTag(p, "copyright", v); }},
    {"-comment", true, [](Parser& p, std::string_view v) { return SetTag(p, "comment", v); }},
    {"-album", true, [](Parser& p, std::string_view v) { return SetTag(p, "album", v); }},
    {"-year", true,
     [](Parser& p, std::string_view v) {
         int year = 0;
         return ParseNonNegative(v, year) && SetTag(p, "date", v);
     }},
    {"-track", true,
     [](Parser& p, std::string_view v) {
         int track = 0;
         return ParseNonNegative(v, track) && SetTag(p, "track", v);
     }},
    {"-f", true,
     [](Parser& p, std::string_view v) {
         p.job.format = v;
         return !v.empty();
     }},
    {"-vn", false, [](Parser& p, std::string_view) { return p.job.noVideo = true; }},
    {"-vcodec", true,
     [](Parser& p, std::string_view v) {
         p.job.videoCodec = v;
         return !v.empty();
     }},
    {"-s", true,
     [](Parser& p, std::string_view v) {
         return ParsePairOf(v, 'x', p.job.width, p.job.height) && p.job.width > 0 &&
                p.job.height > 0 && p.job.width <= 16384 && p.job.height <= 16384;
     }},
    {"-r", true,
     [](Parser& p, std::string_view v) {
         if (v.find('/') == std::string_view::npos) {
             p.job.rateDen = 1;
             return ParseNumber(v, p.job.rateNum) && p.job.rateNum > 0;
         }
         return ParsePairOf(v, '/', p.job.rateNum, p.job.rateDen) && p.job.rateNum > 0 &&
                p.job.rateDen > 0;
     }},
    {"-b", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.videoBitRate); }},
    {"-pix_fmt", true,
     [](Parser& p, std::string_view v) {
         p.job.pixelFormat = v;
         return !v.empty();
     }},
    {"-an", false, [](Parser& p, std::string_view) { return p.job.noAudio = true; }},
    {"-acodec", true,
     [](Parser& p, std::string_view v) {
         p.job.audioCodec = v;
         return !v.empty();
     }},
    {"-ac", true,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.channels) && p.job.channels <= 64;
     }},
    {"-ar", true,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.sampleRate) && p.job.sampleRate <= 768000;
     }},
    {"-ab", true,
     [](Parser& p, std::string_view v) { return ParseNonNegative(v, p.job.audioBitRate); }},
    {"-y", false, [](Parser& p, std::string_view) { return p.job.overwrite = true; }},
    {"-threads", true,
     [](Parser& p, std::string_view v) {
         return ParseNonNegative(v, p.job.threads) && p.job.threads <= 256;
     }},
};

const OptionRow* FindOption(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [name](const OptionRow& row) { return row.name == name; });
    return it == std::end(kOptions) ? nullptr : &*it;
}

}  // namespace

bool ParseJobOptions(std::string_view line, JobOptions& job, std::string& error)
{
    const std::vector<std::string> tokens = pellumar::SplitArgumentLine(line);
    Parser parser{job};
    std::size_t i = 0;
    if (!tokens.empty() && tokens[0] == "encoder")
        i = 1;  // the program name that starts every line
    for (; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token.size() > 1 && token[0] == '-') {
            const OptionRow* row = FindOption(token);
            if (row == nullptr) {
                error = "Unknown option \"" + token + "\".";
                return false;
            }
            std::string_view value;
            if (row->takesValue) {
                if (i + 1 >= tokens.size()) {
                    error = "The option \"" + token + "\" needs a value.";
                    return false;
                }
                value = tokens[++i];
            }
            if (!row->apply(parser, value)) {
                error = "Invalid value \"" + std::string(value) + "\" for the option \"" + token +
                        "\".";
                return false;
            }
            continue;
        }
        if (!job.output.empty()) {
            error = "More than one output file is named (\"" + job.output + "\" and \"" + token +
                    "\").";
            return false;
        }
        job.output = token;
    }
    if (job.inputs.empty()) {
        error = "No input file is named.";
        return false;
    }
    if (job.output.empty()) {
        error = "No output file is named.";
        return false;
    }
    return true;
}

}  // namespace kestrum
