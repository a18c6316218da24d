#pragma once

// The loudness values that pass between the program and the conversion engine: what a
// "-measureloudness" run reports of each audio track (a status text of the progress callback),
// and the gain per track that "-loudness" asks a conversion to apply. Numbers are written with
// a point and two decimals whatever the locale, so that both sides read them the same.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kestrum {

// The true peak no output passes unless the line sets another ("-truepeak").
inline constexpr double kDefaultPeakCeiling = -1.0;

// What the measuring found of one audio track, as EBU R 128 measures it.
struct LoudnessFigures {
    double integrated = 0;  // LUFS
    double range = 0;       // LU
    double truePeak = 0;    // dBTP
    double threshold = 0;   // the relative gate the integrated loudness was taken above, LUFS
};

// The gain a conversion applies to one audio track, with what was measured of the track's
// source (the dynamic mode that holds the true peak needs it).
struct TrackGain {
    double gainDb = 0;
    LoudnessFigures source;
};

inline void AppendLoudnessNumber(std::string& text, double value)
{
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    text.append(digits, result.ec == std::errc() ? result.ptr : digits);
}

inline bool ReadLoudnessNumber(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

inline constexpr std::string_view kLoudnessReportPrefix = "Loudness of audio track ";

// "Loudness of audio track 1: I=-20.13 LRA=1.20 TP=-5.45 thresh=-30.13" (tracks from 1, in the
// order the conversion makes them).
inline std::string FormatLoudnessReport(int track, const LoudnessFigures& figures)
{
    std::string text(kLoudnessReportPrefix);
    text += std::to_string(track) + ": I=";
    AppendLoudnessNumber(text, figures.integrated);
    text += " LRA=";
    AppendLoudnessNumber(text, figures.range);
    text += " TP=";
    AppendLoudnessNumber(text, figures.truePeak);
    text += " thresh=";
    AppendLoudnessNumber(text, figures.threshold);
    return text;
}

// The track and figures of a report; nullopt for any other text.
inline std::optional<std::pair<int, LoudnessFigures>> ParseLoudnessReport(std::string_view text)
{
    if (text.substr(0, kLoudnessReportPrefix.size()) != kLoudnessReportPrefix)
        return std::nullopt;
    text.remove_prefix(kLoudnessReportPrefix.size());
    int track = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), track);
    if (read.ec != std::errc() || track < 1)
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()));
    LoudnessFigures figures;
    const std::pair<std::string_view, double*> fields[] = {{": I=", &figures.integrated},
                                                           {" LRA=", &figures.range},
                                                           {" TP=", &figures.truePeak},
                                                           {" thresh=", &figures.threshold}};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const auto& [label, value] = fields[i];
        if (text.substr(0, label.size()) != label)
            return std::nullopt;
        text.remove_prefix(label.size());
        const std::size_t end = i + 1 < std::size(fields) ? text.find(' ') : text.size();
        if (end == std::string_view::npos || !ReadLoudnessNumber(text.substr(0, end), *value))
            return std::nullopt;
        text.remove_prefix(end);
    }
    return std::make_pair(track, figures);
}

// The value of "-loudness": one "GAIN/I/LRA/TP/THRESH" group per audio track in the order the
// conversion makes them, joined by commas.
inline std::string FormatTrackGains(const std::vector<TrackGain>& gains)
{
    std::string text;
    for (const TrackGain& gain : gains) {
        if (!text.empty())
            text += ',';
        const double values[] = {gain.gainDb, gain.source.integrated, gain.source.range,
                                 gain.source.truePeak, gain.source.threshold};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            if (i > 0)
                text += '/';
            AppendLoudnessNumber(text, values[i]);
        }
    }
    return text;
}

inline bool ParseTrackGains(std::string_view text, std::vector<TrackGain>& gains)
{
    gains.clear();
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view group = text.substr(0, comma);
        TrackGain gain;
        double* values[] = {&gain.gainDb, &gain.source.integrated, &gain.source.range,
                            &gain.source.truePeak, &gain.source.threshold};
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const std::size_t slash = i + 1 < std::size(values) ? group.find('/') : group.size();
            if (slash == std::string_view::npos ||
                !ReadLoudnessNumber(group.substr(0, slash), *values[i]))
                return false;
            group.remove_prefix(std::min(group.size(), slash + 1));
        }
        gains.push_back(gain);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace kestrum
