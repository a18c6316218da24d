#include "core/engine/LoudnessGains.h"

#include <cmath>
#include <map>

#include "core/base/PathText.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/ProgressSink.h"

namespace pellumar {

namespace {

// Passes a measuring run's progress on and keeps its reports.
class MeasureSink : public ProgressSink {
public:
    explicit MeasureSink(ProgressSink& next) : m_next(next) {}

    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t ms) override { m_next.Total(ms); }
    void Position(std::int64_t ms) override { m_next.Position(ms); }
    void Text(TextKind kind, const std::string& text) override
    {
        if (const auto report = kestrum::ParseLoudnessReport(text)) {
            if (report->first == static_cast<int>(tracks.size()) + 1)
                tracks.push_back(report->second);
        } else if (kind == TextKind::Message) {
            message = text;
        } else {
            m_next.Text(kind, text);
        }
    }
    bool CancelRequested() override { return m_next.CancelRequested(); }

    std::vector<kestrum::LoudnessFigures> tracks;
    std::string message;

private:
    ProgressSink& m_next;
};

// Nothing of the track lies above EBU R 128's absolute gate (-70 LUFS): silence, or a hiss no
// gain should raise to a target.
bool IsSilent(const kestrum::LoudnessFigures& figures)
{
    return figures.integrated <= -70;
}

// A measuring run no one watches.
class QuietSink : public ProgressSink {
public:
    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t) override {}
    void Position(std::int64_t) override {}
    void Text(TextKind, const std::string&) override {}
    bool CancelRequested() override { return false; }
};

}  // namespace

bool IsLoudnessTarget(double lufs)
{
    return lufs == 0 || (lufs >= -70 && lufs <= -5);
}

bool MeasureLoudness(ConversionEngine& engine, const EngineOptions& options, ProgressSink& sink,
                     std::vector<kestrum::LoudnessFigures>& tracks, std::string& error)
{
    EngineOptions measuring = options;
    measuring.measureLoudness = true;
    measuring.trackGains.clear();
    measuring.outputPath.clear();
    measuring.overwrite = false;
    measuring.sizeLimit = 0;
    MeasureSink reports(sink);
    const int result = engine.Convert(BuildArgumentLine(measuring), &reports);
    if (result != 0 || reports.tracks.empty()) {
        error = !reports.message.empty()
                    ? reports.message
                    : "The loudness of \"" + options.inputPath + "\" could not be measured.";
        return false;
    }
    tracks = std::move(reports.tracks);
    return true;
}

std::vector<kestrum::TrackGain> TrackGainsTo(double target,
                                             const std::vector<kestrum::LoudnessFigures>& tracks)
{
    std::vector<kestrum::TrackGain> gains;
    for (const kestrum::LoudnessFigures& figures : tracks)
        gains.push_back({IsSilent(figures) ? 0 : target - figures.integrated, figures});
    return gains;
}

double AlbumLoudness(const std::vector<AlbumTrack>& tracks)
{
    // Each track stands for blocks at its own loudness: their power mean, then, as EBU R 128
    // gates, that again over the tracks no more than 10 LU under the first mean. (A track far
    // quieter than the rest is gated out of the album's loudness, as it would be from the
    // album's sound played whole.)
    const auto mean = [&tracks](double gate) {
        double power = 0;
        double ms = 0;
        for (const AlbumTrack& track : tracks) {
            if (track.figures.integrated < gate)
                continue;
            const double length = static_cast<double>(std::max<std::int64_t>(track.ms, 1));
            power += length * std::pow(10.0, track.figures.integrated / 10);
            ms += length;
        }
        return ms > 0 && power > 0 ? 10 * std::log10(power / ms) : -70.0;
    };
    const double ungated = mean(-70);
    return tracks.empty() ? -70 : mean(ungated - 10);
}

std::vector<kestrum::TrackGain> AlbumGains(double albumGainDb,
                                           const std::vector<kestrum::LoudnessFigures>& tracks)
{
    std::vector<kestrum::TrackGain> gains;
    for (const kestrum::LoudnessFigures& figures : tracks)
        gains.push_back({IsSilent(figures) ? 0 : albumGainDb, figures});
    return gains;
}

bool TakesSound(const ConversionItem& item, const EngineOptions& options)
{
    return !options.audioDisabled &&
           (!options.audioInputPath.empty() || item.inputInfo.SelectedAudio() != nullptr);
}

void DecideGains(ConversionEngine& engine, const std::vector<const ConversionItem*>& items,
                 bool keepTags, double target, bool album,
                 std::vector<std::vector<kestrum::TrackGain>>& gains,
                 std::vector<std::string>& errors)
{
    gains.assign(items.size(), {});
    errors.assign(items.size(), {});
    std::vector<std::vector<kestrum::LoudnessFigures>> measured(items.size());
    QuietSink quiet;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EngineOptions options;
        FillOptions(*items[i], options);
        options.keepSourceTags = keepTags;
        if (TakesSound(*items[i], options))
            MeasureLoudness(engine, options, quiet, measured[i], errors[i]);
    }
    if (!album) {
        for (std::size_t i = 0; i < items.size(); ++i)
            gains[i] = TrackGainsTo(target, measured[i]);
        return;
    }
    std::map<std::string, std::vector<AlbumTrack>> albums;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!measured[i].empty())
            albums[FolderPrefix(items[i]->inputPath)].push_back(
                {measured[i].front(), ConvertedMs(*items[i])});
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (measured[i].empty())
            continue;
        const double albumGain = target - AlbumLoudness(albums[FolderPrefix(items[i]->inputPath)]);
        gains[i] = AlbumGains(albumGain, measured[i]);
    }
}

}  // namespace pellumar
