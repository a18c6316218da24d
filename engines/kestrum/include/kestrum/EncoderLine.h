#pragma once

// The syntax of the conversion engine's argument line (command 201), shared by the program that
// writes it and the engine that reads it. The line is " encoder" followed by tokens, each after
// one blank; the engine never hands it to a shell.
//
// Tokens are separated by white space. A token is quoted when it is empty or holds white space,
// a double quote or a backslash: it is then put in double quotes with `\"` and `\\` standing for
// a quote and a backslash. Every other token stands as it is, so ordinary option lines read
// exactly as on a command line. The token that is no option and no option's value names the
// output file.
//
// The options, their value kinds and the formats their values are written with are the rows of
// kEncoderOptions. TIME is "hh:mm:ss.mmm" (FormatLineTime) or plain seconds.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

inline constexpr std::string_view kEncoderProgram = "encoder";

// What an option's value is.
enum class ArgumentKind {
    None = 0,       // no value follows
    Integer = 1,    // "%d"
    Text = 2,       // any token
    Time = 3,       // TIME
    Size = 4,       // "WxH"
    Rate = 5,       // "NUM/DEN" or a whole number
    StreamMap = 6,  // "INPUT:STREAM"
    Integer64 = 7,  // "%lld"
    Path = 8,       // a file's path, written as a Text; the only values the engine opens
};

// One option of the line: its option text (empty for the output path), the kind of its value
// and the format its values are written with (empty for none; "%d" places an integer, "%s" a
// text).
struct ArgumentRow {
    std::string_view option;
    ArgumentKind kind;
    std::string_view format;
};

// Row numbers of kEncoderOptions.
enum ArgumentRowId : std::size_t {
    kArgEncoder = 0,
    kArgOutput = 1,
    kArgInput = 2,
    kArgFormat = 3,
    kArgStart = 4,
    kArgDuration = 5,
    kArgSizeLimit = 6,
    kArgAudioOffset = 7,
    kArgTitle = 8,
    kArgAuthor = 9,
    kArgCopyright = 10,
    kArgComment = 11,
    kArgAlbum = 12,
    kArgYear = 13,
    kArgTrack = 14,
    kArgOverwrite = 15,
    kArgVideoCodec = 16,
    kArgSize = 17,
    kArgFrameRate = 18,
    kArgVideoBitRate = 19,
    kArgNoVideo = 20,
    kArgCropLeft = 21,
    kArgCropTop = 22,
    kArgCropRight = 23,
    kArgCropBottom = 24,
    kArgPixelFormat = 25,
    kArgAudioCodec = 26,
    kArgChannels = 27,
    kArgSampleRate = 28,
    kArgAudioBitRate = 29,
    kArgNoAudio = 30,
    kArgMap = 31,
    kArgQuality = 32,
    kArgSpeed = 33,
    kArgBitDepth = 34,
    kArgumentRowCount = 35,
    // Read by the engine only: the number of codec threads (0 lets the codecs choose). The
    // program never writes it; the engine's own tools and benchmarks do.
    kArgThreads = 35,
    // Written by the program too, past the engine's own row: no tag of the source reaches the
    // output (the line's own tags still do).
    kArgNoTags = 36,
    // Every audio stream of the first input is converted (the chosen one first), not only the
    // chosen one.
    kArgAllAudio = 37,
    // The subtitle streams kept: "all" (what the engine does without the option), "none", or
    // the input's subtitle streams by number from 1 in the file's order ("1,3").
    kArgSubtitles = 38,
    // The input's subtitle stream (by number from 1 among its subtitle streams) drawn onto the
    // picture; it is then carried as a stream no more.
    kArgBurnSubtitles = 39,
    // "-s" is a bound, not a frame: the picture is scaled down (never up) to fit inside it in
    // its own orientation, with square pixels and even sides.
    kArgFitInside = 40,
    // Nothing is written: the audio the conversion would take (its range, the replacement
    // audio) is decoded and its loudness reported per track (LoudnessLine.h); no output is named.
    kArgMeasureLoudness = 41,
    // The gain per audio track with the track's measured loudness (FormatTrackGains); the
    // finished output is measured and, when off, converted once more with the gain corrected.
    kArgLoudness = 42,
    // The true peak in dBTP that the gain may not push the sound past (-1 unless given).
    kArgTruePeak = 43,
    // The whole range is converted into at most this many bytes: the video at the average bit
    // rate that fits (in two passes where its encoder has them), an audio-only output at the
    // highest bit rate that fits.
    kArgFitSize = 44,
    kEncoderOptionCount = 45,
};

inline constexpr std::array<ArgumentRow, kEncoderOptionCount> kEncoderOptions = {{
    {kEncoderProgram, ArgumentKind::None, ""},
    {"", ArgumentKind::Path, "%s"},
    {"-i", ArgumentKind::Path, "%s"},
    {"-f", ArgumentKind::Text, "%s"},
    {"-ss", ArgumentKind::Time, "%s"},
    {"-t", ArgumentKind::Time, "%s"},
    {"-fs", ArgumentKind::Integer64, "%lld"},
    {"-itsoffset", ArgumentKind::Time, "%s"},
    {"-title", ArgumentKind::Text, "%s"},
    {"-author", ArgumentKind::Text, "%s"},
    {"-copyright", ArgumentKind::Text, "%s"},
    {"-comment", ArgumentKind::Text, "%s"},
    {"-album", ArgumentKind::Text, "%s"},
    {"-year", ArgumentKind::Integer, "%d"},
    {"-track", ArgumentKind::Integer, "%d"},
    {"-y", ArgumentKind::None, ""},
    {"-vcodec", ArgumentKind::Text, "%s"},
    {"-s", ArgumentKind::Size, "%dx%d"},
    {"-r", ArgumentKind::Rate, "%d/%d"},
    {"-b", ArgumentKind::Integer, "%d"},
    {"-vn", ArgumentKind::None, ""},
    {"-cropleft", ArgumentKind::Integer, "%d"},
    {"-croptop", ArgumentKind::Integer, "%d"},
    {"-cropright", ArgumentKind::Integer, "%d"},
    {"-cropbottom", ArgumentKind::Integer, "%d"},
    {"-pix_fmt", ArgumentKind::Text, "%s"},
    {"-acodec", ArgumentKind::Text, "%s"},
    {"-ac", ArgumentKind::Integer, "%d"},
    {"-ar", ArgumentKind::Integer, "%d"},
    {"-ab", ArgumentKind::Integer, "%d"},
    {"-an", ArgumentKind::None, ""},
    {"-map", ArgumentKind::StreamMap, "%d:%d"},
    // Constant quality of the video encoder (its rate factor or quality level); the bit rate
    // is then not used.
    {"-quality", ArgumentKind::Integer, "%d"},
    // A step of the video encoder's speed scale: x265's preset (1 ultrafast to 9 veryslow),
    // SVT-AV1's preset, libvpx's cpu-used.
    {"-speed", ArgumentKind::Integer, "%d"},
    // Bits per sample of the coded picture: 8 (the default) or 10.
    {"-bitdepth", ArgumentKind::Integer, "%d"},
    {"-threads", ArgumentKind::Integer, "%d"},
    {"-notags", ArgumentKind::None, ""},
    {"-allaudio", ArgumentKind::None, ""},
    {"-subtitles", ArgumentKind::Text, "%s"},
    {"-burnsubtitles", ArgumentKind::Integer, "%d"},
    {"-fit", ArgumentKind::None, ""},
    {"-measureloudness", ArgumentKind::None, ""},
    {"-loudness", ArgumentKind::Text, "%s"},
    {"-truepeak", ArgumentKind::Text, "%s"},
    {"-fitsize", ArgumentKind::Integer64, "%lld"},
}};

// The row whose option text is `option` (never the program name or the output), or
// kEncoderOptionCount.
inline std::size_t FindEncoderOption(std::string_view option)
{
    for (std::size_t id = kArgInput; id < kEncoderOptionCount; ++id) {
        if (kEncoderOptions[id].option == option)
            return id;
    }
    return kEncoderOptionCount;
}

// One option of a line as the engine takes it: its row of kEncoderOptions (kArgOutput for the
// token that names the output) and its value (empty for an option without one).
struct LineArgument {
    std::size_t row = kArgOutput;
    std::string value;
};

inline bool IsLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `path` always in double quotes, with quotes and backslashes inside escaped.
inline std::string QuotePath(std::string_view path)
{
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted += '"';
    for (char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// `token` quoted when it needs it, else unchanged.
inline std::string QuoteArgument(std::string_view token)
{
    const bool needsQuotes = token.empty() || std::any_of(token.begin(), token.end(), [](char c) {
                                 return IsLineSpace(c) || c == '"' || c == '\\';
                             });
    return needsQuotes ? QuotePath(token) : std::string(token);
}

// The tokens of `line`: white space separates tokens outside double quotes; inside them `\"`
// and `\\` stand for a quote and a backslash and any other character stands for itself.
// Quoted and unquoted parts that touch form one token ("a"b is ab). An unterminated quote
// runs to the end of the line.
inline std::vector<std::string> SplitArgumentLine(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsLineSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string token;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '"') {
                    quoted = false;
                } else if (c == '\\' && i + 1 < line.size() &&
                           (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token += line[++i];
                } else {
                    token += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (IsLineSpace(c)) {
                break;
            } else {
                token += c;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Reads `line` into its options, in their order, the way the engine takes them: after the
// program's name (when the line starts with it) a token longer than "-" that starts with '-' is
// an option of kEncoderOptions, and one whose row has a value takes the next token as it,
// whatever that holds ("-title -i" titles the output "-i"); every other token names the output.
// Values are not checked here; what reads them does. Whoever checks what a line reads and
// writes reads it with this, as the engine does, so that no value can pass for a path.
// @retval false an unknown option, an option without its value or a second output; `error`
//               says which
inline bool ReadArgumentLine(std::string_view line, std::vector<LineArgument>& arguments,
                             std::string& error)
{
    const std::vector<std::string> tokens = SplitArgumentLine(line);
    arguments.clear();
    std::size_t i = 0;
    if (!tokens.empty() && tokens[0] == kEncoderProgram)
        i = 1;  // the program name that starts every line
    const std::string* output = nullptr;
    for (; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token.size() > 1 && token[0] == '-') {
            const std::size_t row = FindEncoderOption(token);
            if (row == kEncoderOptionCount) {
                error = "Unknown option \"" + token + "\".";
                return false;
            }
            LineArgument& argument = arguments.emplace_back();
            argument.row = row;
            if (kEncoderOptions[row].kind != ArgumentKind::None) {
                if (i + 1 >= tokens.size()) {
                    error = "The option \"" + token + "\" needs a value.";
                    return false;
                }
                argument.value = tokens[++i];
            }
            continue;
        }
        if (output != nullptr) {
            error =
                "More than one output file is named (\"" + *output + "\" and \"" + token + "\").";
            return false;
        }
        output = &token;
        arguments.push_back({kArgOutput, token});
    }
    return true;
}

// The tokens quoted as needed and joined with single blanks; SplitArgumentLine of the result
// gives the tokens back unchanged.
inline std::string JoinArguments(const std::vector<std::string>& tokens)
{
    std::string line;
    for (const std::string& token : tokens) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(token);
    }
    return line;
}

// A TIME value: "hh:mm:ss.mmm" of `ms` (C++ division, so whole hours past 99 widen the field).
inline std::string FormatLineTime(std::int32_t ms)
{
    const std::int32_t seconds = ms / 1000;
    std::array<char, 64> buffer{};
    const int length =
        std::snprintf(buffer.data(), buffer.size(), "%02d:%02d:%02d.%03d", seconds / 3600,
                      (seconds % 3600) / 60, seconds % 60, ms % 1000);
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// Reads a TIME value into milliseconds. With a colon the text is read as "h:m:s.ms" as far as
// its numbers go; without one it is a number of seconds, with any fraction. Times saturate at
// the largest 32-bit millisecond count. Fails on a text that does not start with a digit or a
// minus, and on a negative time.
inline bool ParseLineTime(std::string_view text, std::int64_t& ms)
{
    if (text.empty() || (text.front() != '-' && (text.front() < '0' || text.front() > '9')))
        return false;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    if (text.find(':') == std::string_view::npos) {
        double seconds = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (result.ec == std::errc::result_out_of_range)
            seconds = text.front() == '-' ? -1 : std::numeric_limits<double>::infinity();
        else if (result.ec != std::errc())
            seconds = 0;
        // Rounded to a millionth first, so that "1.001" (1.000999... in binary) is 1001 ms.
        const double value = std::trunc(std::round(seconds * 1e6) / 1000.0);
        ms = std::isnan(value) ? 0
                               : static_cast<std::int64_t>(std::clamp(
                                     value, static_cast<double>(kMin), static_cast<double>(kMax)));
        return ms >= 0;
    }
    // Up to four numbers, separated by ':', ':' and '.'; reading stops at the first mismatch.
    constexpr char kSeparators[] = {':', ':', '.'};
    std::int64_t parts[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != kSeparators[field - 1])
                break;
            ++pos;
        }
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negative = text[pos] == '-';
            ++pos;
        }
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            break;
        std::int64_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = std::min(value * 10 + (text[pos] - '0'), kMax + 1);
            ++pos;
        }
        parts[field] = std::clamp(negative ? -value : value, kMin, kMax);
    }
    const std::int64_t total = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
    ms = std::clamp(total, kMin, kMax);
    return ms >= 0;
}

}  // namespace kestrum
