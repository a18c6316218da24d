#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FfmpegHandles.h"
#include "JobOptions.h"
#include "kestrum/LoudnessLine.h"

namespace kestrum {

// The highest level between the samples of a sound: each channel is interpolated to four
// times its rate (twice from 96 kHz, not at all from 192 kHz) with a short windowed-sinc kernel,
// the way a true-peak meter oversamples, and the largest magnitude of the samples and the points
// between them is kept. Far cheaper than resampling the whole stream, and within a tenth of a dB
// of it on music and test tones.
class TruePeakMeter {
public:
    void Reset(int channels, int sampleRate);
    // `frames` frames of interleaved samples.
    void Add(const double* samples, int frames);
    // The peak in dBTP (-200 for silence).
    double PeakDb() const;

private:
    static constexpr int kTaps = 12;
    int m_channels = 0;
    int m_phases = 0;               // points between two samples
    std::vector<double> m_kernels;  // m_phases kernels of kTaps
    std::vector<double> m_history;  // 2 * kTaps per channel (TruePeakMeter::Add)
    int m_at = 0;
    double m_peak = 0;
};

// Measures the loudness of one audio stream as a conversion would take it: decodes its packets,
// passes the sound through the conversion's range and late start (AudioChain without a gain)
// and EBU R 128's meter (the ebur128 filter, without its costly true peak), and measures the
// true peak with TruePeakMeter. Used on one thread.
class LoudnessMeter {
public:
    // `timestampShift` is added to the source's timestamps (its time base), as the conversion
    // adds it. Null with `error` set when the stream cannot be decoded.
    static std::unique_ptr<LoudnessMeter> Create(const AVStream* source, const JobOptions& job,
                                                 std::int64_t timestampShift, std::string& error);

    bool Feed(AVPacket* packet, std::string& error);
    // Drains the decoder and the filters at the end of the input.
    bool Finish(std::string& error);

    // True once the range has ended (or Finish was called).
    bool Done() const { return m_done; }
    // How far the measuring has got, in milliseconds of the conversion's time line.
    std::int64_t PositionMs() const { return m_positionMs; }
    // What was measured; false when no sound at all was measured.
    bool Figures(LoudnessFigures& figures) const;

private:
    LoudnessMeter() = default;
    bool BuildFilters(const AVFrame* like, std::string& error);
    bool Filter(AVFrame* frame, std::string& error);
    bool Drain(std::string& error);

    const AVStream* m_sourceStream = nullptr;
    JobOptions m_job;  // the range; no gain
    std::int64_t m_shift = 0;
    bool m_startsLate = false;
    CodecContext m_decoder;
    FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    Frame m_decoded = MakeFrame();
    Frame m_filtered = MakeFrame();
    TruePeakMeter m_peak;
    double m_integrated = -70;
    double m_range = 0;
    std::int64_t m_measuredFrames = 0;
    std::int64_t m_positionMs = 0;
    int m_inRate = -1;
    int m_inFormat = -1;
    int m_inChannels = -1;
    bool m_filtersEnded = false;
    bool m_done = false;
};

// The loudness of every audio stream (no attached picture) of the file at `url`, in the file's
// order, measured whole: how a finished output is checked. A stream with no sound measured
// gets -200 for its loudness and peak.
bool MeasureFileLoudness(const std::string& url, int threads, std::vector<LoudnessFigures>& figures,
                         std::string& error);

}  // namespace kestrum
