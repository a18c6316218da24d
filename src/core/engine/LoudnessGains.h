#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrum/LoudnessLine.h"

namespace pellumar {

class ConversionEngine;
class ProgressSink;
struct ConversionItem;
struct EngineOptions;

// The loudness targets the output page and the command line offer, in LUFS (0: off).
inline constexpr int kLoudnessBroadcast = -23;
inline constexpr int kLoudnessPodcast = -16;
inline constexpr int kLoudnessStreaming = -14;

// Whether `lufs` is a target the engine can aim at: 0 (off) or from -70 to -5 LUFS.
bool IsLoudnessTarget(double lufs);

// Measures the sound an engine run of `options` would take: one set of figures per audio
// track, from the engine's reports. `sink` sees the run's progress (not its reports).
// @retval false the engine failed; `error` holds its message
bool MeasureLoudness(ConversionEngine& engine, const EngineOptions& options, ProgressSink& sink,
                     std::vector<kestrum::LoudnessFigures>& tracks, std::string& error);

// Each track's own gain to `target`; a silent track (nothing above -70 LUFS) gets none.
std::vector<kestrum::TrackGain> TrackGainsTo(double target,
                                             const std::vector<kestrum::LoudnessFigures>& tracks);

// One measured item of an album: its first track and how long it lasts.
struct AlbumTrack {
    kestrum::LoudnessFigures figures;
    std::int64_t ms = 0;
};

// The integrated loudness of the album's items played one after the other: their loudness
// averaged as power, each weighted by its length, with the tracks more than 10 LU under that
// left out as EBU R 128's relative gate leaves them out. -70 for an empty album.
double AlbumLoudness(const std::vector<AlbumTrack>& tracks);

// The gain `albumGainDb` for every track of an item, with the item's own figures; a silent
// track gets none.
std::vector<kestrum::TrackGain> AlbumGains(double albumGainDb,
                                           const std::vector<kestrum::LoudnessFigures>& tracks);

// Whether the item's conversion of `options` takes any sound: its replacement audio, or its
// input's own. An item without sound is converted without a gain.
bool TakesSound(const ConversionItem& item, const EngineOptions& options);

// The gains of every item decided at once, measured now (a plan's, whose tasks cannot measure
// an album): each item's own to `target`, or with `album` one gain for the items whose inputs
// lie in one folder. An item without sound gets none; an item that cannot be measured gets
// none and why in `errors` (empty for the others).
void DecideGains(ConversionEngine& engine, const std::vector<const ConversionItem*>& items,
                 bool keepTags, double target, bool album,
                 std::vector<std::vector<kestrum::TrackGain>>& gains,
                 std::vector<std::string>& errors);

}  // namespace pellumar
