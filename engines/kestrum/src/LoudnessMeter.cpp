/*
 * Measures the integrated loudness, loudness range and true peak of audio streams. Packets are
 * decoded, the frames pass through an FFmpeg filter graph that cuts the wanted range and ends in
 * ebur128, and the filtered samples also go to a peak meter that computes points between them. The
 * graph is built from the first decoded frame, whose format the later ones must share. A meter is
 * created, fed its stream's packets, finished and then asked for its figures; before finishing,
 * samples may still wait in the decoder or the graph. MeasureFileLoudness takes every audio stream
 * of a file through these steps in one reading.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "DecodedFrames.h"
#include "EncoderChoice.h"
#include "EncoderFit.h"
#include "ErrorText.h"
#include "FilterChain.h"
#include "FilterGraphLink.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace kestrum {

// Prepares the kernels that compute the points between samples and forgets the sound so far. At
// 48000 Hz the factor is 4, giving three points between neighbours, at 1/4, 1/2 and 3/4; at 96000
// Hz there is one, halfway. From 192000 Hz on there are none, and the peak is that of the samples
// alone.
void TruePeakMeter::Reset(int channels, int sampleRate)
{
    m_channels = channels;
    const int factor = sampleRate >= 192000 ? 1 : sampleRate >= 96000 ? 2 : 4;
    m_phases = factor - 1;
    m_kernels.assign(static_cast<std::size_t>(m_phases * kTaps), 0.0);
    // The point p/factor of the way from the sample kTaps/2 back to the next one, from the
    // samples around it; each kernel sums to 1 so that a constant stays what it is.
    for (int p = 0; p < m_phases; ++p) {
        double sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            // The distance, in samples, from the wanted point to the sample k places before the
            // newest. For p = 0 and factor 4 it is 0.25 at k = kTaps / 2 and -0.75 at the sample
            // after that one.
            const double d = k - kTaps / 2 + static_cast<double>(p + 1) / factor;
            const double x = std::numbers::pi * d;
            // At distance 0 the quotient would be 0/0; its limit is 1.
            const double sinc = std::abs(d) < 1e-12 ? 1.0 : std::sin(x) / x;
            // A Hann window: 1 at the point itself, falling to 0 at kTaps / 2 samples away, so
            // that the cut-off sinc ends smoothly.
            const double window = 0.5 * (1 + std::cos(std::numbers::pi * d / (kTaps / 2)));
            const double value = sinc * window;
            // Stored in the order of the samples' window, oldest first (lag kTaps - 1 - index).
            m_kernels[static_cast<std::size_t>(p * kTaps + (kTaps - 1 - k))] = value;
            sum += value;
        }
        for (int k = 0; k < kTaps; ++k)
            m_kernels[static_cast<std::size_t>(p * kTaps + k)] /= sum;
    }
    m_history.assign(static_cast<std::size_t>(channels * 2 * kTaps), 0.0);
    m_at = 0;
    m_peak = 0;
}

// Takes interleaved samples, `frames` of them for each channel. The history lasts from call to
// call, so the sound may come in blocks of any size.
void TruePeakMeter::Add(const double* samples, int frames)
{
    for (int f = 0; f < frames; ++f) {
        // The position is shared by all channels and so moves once per frame, before the loop over
        // them.
        m_at = (m_at + 1) % kTaps;
        for (int c = 0; c < m_channels; ++c) {
            const double sample = samples[f * m_channels + c];
            // Each channel's last kTaps samples lie in order from history[m_at + 1] (oldest) to
            // history[m_at + kTaps] (newest): every sample is stored twice, kTaps apart.
            double* history = &m_history[static_cast<std::size_t>(c * 2 * kTaps)];
            history[m_at] = sample;
            history[m_at + kTaps] = sample;
            // The sample itself is counted first, so the peak that the shortcut below compares
            // with already includes it.
            m_peak = std::max(m_peak, std::abs(sample));
            // Between two samples under half the peak so far, sound never rises past the peak:
            // the points are computed only where it may.
            const double left = std::abs(history[m_at + kTaps - kTaps / 2]);
            const double right = std::abs(history[m_at + kTaps - kTaps / 2 + 1]);
            // With a peak of 0.8, neighbours of 0.3 and 0.35 are skipped (0.7 is less than 0.8),
            // while a neighbour of 0.45 (0.9) has its points computed.
            if (std::max(left, right) * 2 < m_peak)
                continue;
            // The double storing makes the window one unbroken run, oldest first like the kernels,
            // so the sum needs no wrapping of indices.
            const double* window = history + m_at + 1;
            for (int p = 0; p < m_phases; ++p) {
                const double* kernel = &m_kernels[static_cast<std::size_t>(p * kTaps)];
                double point = 0;
                for (int k = 0; k < kTaps; ++k)
                    point += kernel[k] * window[k];
                m_peak = std::max(m_peak, std::abs(point));
            }
        }
    }
}

double TruePeakMeter::PeakDb() const
{
    // A full-scale peak of 1 gives 0 dB and 0.5 about -6. Silence would give minus infinity; the
    // floor of -200 is where 1e-10 itself lies.
    return m_peak > 1e-10 ? 20 * std::log10(m_peak) : -200;
}

// Opens the decoder only; the filters wait for the first frame. `source` is kept as a pointer and
// read again later, so it must outlive the meter.
std::unique_ptr<LoudnessMeter> LoudnessMeter::Create(const AVStream* source, const JobOptions& job,
                                                     std::int64_t timestampShift,
                                                     std::string& error)
{
    std::unique_ptr<LoudnessMeter> meter(new LoudnessMeter);
    meter->m_sourceStream = source;
    // Only the range is taken over. The other options keep their defaults, so that settings meant
    // for the output, such as track gains, do not reach the filters used for measuring.
    meter->m_job.startMs = job.startMs;
    meter->m_job.durationMs = job.durationMs;
    meter->m_shift = timestampShift;
    meter->m_startsLate = timestampShift > 0;
    const AVCodecParameters* parameters = source->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        error = std::string("The ") + avcodec_get_name(parameters->codec_id) +
                " audio stream of the input cannot be decoded.";
        return nullptr;
    }
    meter->m_decoder.reset(avcodec_alloc_context3(codec));
    if (!meter->m_decoder ||
        avcodec_parameters_to_context(meter->m_decoder.get(), parameters) < 0) {
        error = "Out of memory.";
        return nullptr;
    }
    // Tells the decoder the unit of the packets' timestamps, which it cannot learn from the codec
    // parameters.
    meter->m_decoder->pkt_timebase = source->time_base;
    meter->m_decoder->thread_count = job.threads;
    const int result = avcodec_open2(meter->m_decoder.get(), codec, nullptr);
    if (result < 0) {
        error = std::string("The ") + codec->name + " decoder cannot start (" +
                AvErrorText(result) + ").";
        return nullptr;
    }
    return meter;
}

// Builds the graph for sound like the given frame and remembers its rate, format and channel
// count, against which Filter checks later frames.
bool LoudnessMeter::BuildFilters(const AVFrame* like, std::string& error)
{
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph) {
        error = "Out of memory.";
        return false;
    }
    m_graph->nb_threads = 1;
    m_inRate = like->sample_rate;
    m_inFormat = like->format;
    AVChannelLayout layout{};
    av_channel_layout_copy(&layout, &like->ch_layout);
    // Such a layout knows its channel count but not which speakers they are. The default for that
    // count takes its place, stereo for 2; it is set on a copy, as the frame must not change.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = layout.nb_channels;
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }
    m_inChannels = layout.nb_channels;
    const std::string layoutName = ChannelLayoutName(layout);
    av_channel_layout_uninit(&layout);
    const AVRational timeBase = m_sourceStream->time_base;
    char arguments[512];
    std::snprintf(arguments, sizeof arguments,
                  "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", timeBase.num,
                  timeBase.den, m_inRate,
                  av_get_sample_fmt_name(static_cast<AVSampleFormat>(m_inFormat)),
                  layoutName.c_str());
    int result = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("abuffer"), "in",
                                              arguments, nullptr, m_graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("abuffersink"), "out",
                                              nullptr, nullptr, m_graph.get());
    if (result < 0) {
        error = "The filters cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }
    // The conversion's range and silence before a late start, at the source's own rate and
    // layout in doubles, which the meter takes.
    AudioTarget target;
    // Keeping the rate and channels lets the peak meter be set up with the input's figures, and
    // AV_SAMPLE_FMT_DBL gives interleaved doubles, the layout that TruePeakMeter::Add reads.
    target.sampleRate = m_inRate;
    target.sampleFormat = AV_SAMPLE_FMT_DBL;
    target.layout = layoutName;
    FilterChain chain = AudioChain(m_job, m_startsLate, target);
    // With metadata=1 the filter attaches its running figures to the frames it passes on; Drain
    // reads them from there.
    chain.push_back("ebur128=metadata=1");
    const std::string text = ChainText(chain);
    // Two kinds of failure are told apart: a false return is reported as lack of memory, and
    // FFmpeg's own refusal comes through `result`.
    if (!LinkFilterChain(m_graph.get(), m_source, m_sink, text, result)) {
        error = "Out of memory.";
        return false;
    }
    if (result < 0) {
        error = "The filters \"" + text + "\" cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }
    m_peak.Reset(m_inChannels, m_inRate);
    return true;
}

// Takes all the graph has ready. It must run after each frame put in, or finished sound would pile
// up in the sink.
bool LoudnessMeter::Drain(std::string& error)
{
    while (true) {
        const int result = av_buffersink_get_frame(m_sink, m_filtered.get());
        // No failure: the graph needs more input before it can give another frame.
        if (result == AVERROR(EAGAIN))
            return true;
        if (result == AVERROR_EOF) {
            // The graph has ended, either because its input did or because the wanted range is
            // complete. From here on Feed ignores further packets.
            m_done = true;
            return true;
        }
        if (result < 0) {
            error = "The sound cannot be measured (" + AvErrorText(result) + ").";
            return false;
        }
        AVFrame* frame = m_filtered.get();
        m_peak.Add(reinterpret_cast<const double*>(frame->data[0]), frame->nb_samples);
        m_measuredFrames += frame->nb_samples;
        // The figures cover the sound up to this frame, so each one replaces the last and the
        // final frame's values remain.
        if (const AVDictionaryEntry* entry =
                av_dict_get(frame->metadata, "lavfi.r128.I", nullptr, 0))
            m_integrated = std::strtod(entry->value, nullptr);
        if (const AVDictionaryEntry* entry =
                av_dict_get(frame->metadata, "lavfi.r128.LRA", nullptr, 0))
            m_range = std::strtod(entry->value, nullptr);
        if (frame->pts != AV_NOPTS_VALUE && frame->sample_rate > 0) {
            // The end of the frame in milliseconds: one that starts at 1000 ms with 1024 samples
            // at 48000 Hz ends at 1021.
            const std::int64_t end =
                av_rescale_q(frame->pts, av_buffersink_get_time_base(m_sink), {1, 1000}) +
                frame->nb_samples * std::int64_t{1000} / frame->sample_rate;
            // The position never moves back, even when timestamps do.
            m_positionMs = std::max(m_positionMs, end);
        }
        av_frame_unref(frame);
    }
}

bool LoudnessMeter::Filter(AVFrame* frame, std::string& error)
{
    if (!m_graph || frame->sample_rate != m_inRate || frame->format != m_inFormat ||
        frame->ch_layout.nb_channels != m_inChannels) {
        // With a graph in place, the mismatch is a change of format and ends the measurement.
        // Building a new graph would start ebur128 afresh and lose the loudness gathered so far.
        if (m_graph) {
            error =
                "The sound's format changes in the middle of the stream; it cannot be measured.";
            return false;
        }
        if (!BuildFilters(frame, error))
            return false;
    }
    // The decoder's best estimate stands in for timestamps that are missing or unreliable, since
    // the graph cuts the range by time.
    frame->pts = frame->best_effort_timestamp;
    // KEEP_REF makes the graph take its own reference and leaves the frame with the caller, which
    // goes on using it for decoding.
    const int result = av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0) {
        error = "The sound cannot be measured (" + AvErrorText(result) + ").";
        return false;
    }
    return Drain(error);
}

// Once the range is complete, packets are accepted and ignored, so the caller can go on reading
// for other streams.
bool LoudnessMeter::Feed(AVPacket* packet, std::string& error)
{
    if (m_done)
        return true;
    return DecodeInto(
        m_decoder.get(), packet, m_shift, m_decoded.get(), error, [this] { return m_done; },
        [this](AVFrame* frame, std::string& why) { return Filter(frame, why); });
}

// Ends the measurement in two steps, in this order: the null packet brings out the frames the
// decoder still holds, then the graph is told that no more will come and gives up its rest.
bool LoudnessMeter::Finish(std::string& error)
{
    if (m_done)
        return true;
    if (!DecodeInto(
            m_decoder.get(), nullptr, 0, m_decoded.get(), error, [this] { return m_done; },
            [this](AVFrame* frame, std::string& why) { return Filter(frame, why); }))
        return false;
    // There is no graph when not one frame was decoded. The flag is set before the end is
    // signalled, so that a second call does not signal it again.
    if (m_graph && !m_done && !m_filtersEnded) {
        m_filtersEnded = true;
        if (av_buffersrc_add_frame(m_source, nullptr) < 0 || !Drain(error))
            return false;
    }
    m_done = true;
    return true;
}

bool LoudnessMeter::Figures(LoudnessFigures& figures) const
{
    // Without any measured sound the figures have no meaning, and the caller's are left as they
    // were.
    if (m_measuredFrames == 0)
        return false;
    figures.integrated = m_integrated;
    figures.range = m_range;
    figures.truePeak = m_peak.PeakDb();
    // The relative gate lies 10 LU under the integrated loudness.
    figures.threshold = m_integrated - 10;
    return true;
}

bool MeasureFileLoudness(const std::string& url, int threads, std::vector<LoudnessFigures>& figures,
                         std::string& error)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, url.c_str(), nullptr, nullptr) < 0) {
        error = "the file cannot be opened.";
        return false;
    }
    // Owned from here on. Until now a plain pointer was enough, as avformat_open_input frees the
    // context itself when it fails.
    InputContext context(opened);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        error = "its streams cannot be read.";
        return false;
    }
    // With start and duration left at 0 the range is the whole file.
    JobOptions whole;
    whole.threads = threads;
    std::vector<std::pair<int, std::unique_ptr<LoudnessMeter>>> meters;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO ||
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
            // Lets the demuxer drop the packets of streams that are not measured instead of
            // handing them over.
            stream->discard = AVDISCARD_ALL;
            continue;
        }
        // Moves the file's start to time 0: with a start of 1.4 s and a time base of 1/1000 the
        // shift is -1400. An unknown start leaves it at 0.
        std::int64_t shift = 0;
        if (context->start_time != AV_NOPTS_VALUE)
            shift -= av_rescale_q(context->start_time, AV_TIME_BASE_Q, stream->time_base);
        auto meter = LoudnessMeter::Create(stream, whole, shift, error);
        if (!meter)
            return false;
        meters.emplace_back(static_cast<int>(i), std::move(meter));
    }
    Packet packet = MakePacket();
    while (av_read_frame(context.get(), packet.get()) >= 0) {
        for (auto& [index, meter] : meters) {
            if (index == packet->stream_index && !meter->Feed(packet.get(), error))
                return false;
        }
        av_packet_unref(packet.get());
    }
    // Cleared only now, so a failure while opening or reading leaves the caller's list alone.
    figures.clear();
    for (auto& [index, meter] : meters) {
        LoudnessFigures measured;
        if (!meter->Finish(error))
            return false;
        // A stream without sound still gets an entry, so that the list keeps one for each audio
        // stream, in the order of the file. The -200 is the same floor that PeakDb gives for
        // silence.
        if (!meter->Figures(measured))
            measured.integrated = measured.truePeak = -200;
        figures.push_back(measured);
    }
    return true;
}

}  // namespace kestrum
