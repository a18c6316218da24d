/*
 * Carries one stream from packets to the output file: decode, filter, fit video frames to the
 * output's rate, encode, write. Create opens the decoder before Choose, because the target is
 * chosen from what the decoder knows, and then the encoder and, where possible, the filter graph.
 * Feed then takes packets one by one and Finish ends the stream; decoded frames are pushed in by
 * Filter, and Drain passes on what the graph gives. Once m_done is set, Feed and Finish do nothing
 * more. A false result comes with its reason in `error`.
 */
#include "StreamPipeline.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AmrEncoder.h"
#include "DecodedFrames.h"
#include "EncoderFit.h"
#include "EncoderSetup.h"
#include "ErrorText.h"
#include "FilterChain.h"
#include "FilterGraphLink.h"
#include "HdrMetadata.h"
#include "OutputFile.h"
#include "SourceTags.h"
#include "StreamFacts.h"
#include "SubtitleBurn.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace kestrum {

StreamPipeline::~StreamPipeline() = default;

std::unique_ptr<StreamPipeline> StreamPipeline::Create(const Config& config,
                                                       std::vector<std::string>& notes,
                                                       std::string& error)
{
    std::unique_ptr<StreamPipeline> p(new StreamPipeline);
    p->m_config = config;
    if (!p->OpenDecoder(error))
        return nullptr;
    if (!p->Choose(notes, error))
        return nullptr;
    // A pipeline that only chooses has a decoder and a target, but no output stream, encoder or
    // graph, so it cannot be fed.
    if (config.chooseOnly)
        return p;
    if (!p->OpenEncoder(notes, error))
        return nullptr;
    if (config.kind == Kind::Video && config.burnStream >= 0) {
        // The subtitle's times move with the picture's.
        const std::int64_t shiftUs =
            av_rescale_q(config.timestampShift, config.source->time_base, AV_TIME_BASE_Q);
        // The burner has to exist before BuildFilters runs, which asks it for the overlay's size
        // and adds the overlay input only when there is a burner.
        p->m_burner = SubtitleBurner::Create(
            config.burnInput, config.burnStream, shiftUs, config.source->codecpar->width,
            config.source->codecpar->height, p->m_video.width, p->m_video.height, error);
        if (!p->m_burner)
            return nullptr;
    }
    // Build the filters now when the decoder already knows its output; otherwise the first
    // decoded frame builds them.
    const AVCodecContext* d = p->m_decoder.get();
    const bool known = config.kind == Kind::Video
                           ? d->width > 0 && d->height > 0 && d->pix_fmt != AV_PIX_FMT_NONE
                           : d->sample_rate > 0 && d->sample_fmt != AV_SAMPLE_FMT_NONE &&
                                 d->ch_layout.nb_channels > 0;
    // Without a frame to go by, the graph is built from the decoder's fields. Should the first
    // frame differ from them, Filter builds it again.
    if (known && !p->BuildFilters(nullptr, error))
        return nullptr;
    return p;
}

bool StreamPipeline::OpenDecoder(std::string& error)
{
    const AVCodecParameters* parameters = m_config.source->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        // FFmpeg calls a coding it does not recognise at all "none"; say so instead.
        const char* kind = av_get_media_type_string(parameters->codec_type);
        const std::string stream = std::string(kind != nullptr ? kind : "unknown") + " stream";
        error = parameters->codec_id == AV_CODEC_ID_NONE
                    ? "The " + stream +
                          " of the input is in a coding the engine does not know; it cannot be "
                          "decoded."
                    : std::string("The ") + avcodec_get_name(parameters->codec_id) + " " + stream +
                          " of the input cannot be decoded.";
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(codec));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), parameters) < 0) {
        error = "Out of memory.";
        return false;
    }
    // The codec parameters carry no time base, so the decoder has to be told here which unit the
    // packets' timestamps count in.
    m_decoder->pkt_timebase = m_config.source->time_base;
    m_decoder->thread_count = m_config.job->threads;
    const int result = avcodec_open2(m_decoder.get(), codec, nullptr);
    if (result < 0) {
        error = std::string("The ") + codec->name + " decoder cannot start (" +
                AvErrorText(result) + ").";
        return false;
    }
    return true;
}

namespace {

// How the frames are put on the output's rate: as FFmpeg's command-line tool does for this
// container (AVI counts as one that keeps the frames' times).
FramePicker::Timing FrameTiming(const AVOutputFormat& format, bool soleStream)
{
    if ((format.flags & AVFMT_VARIABLE_FPS) != 0 || std::string_view(format.name) == "avi")
        return FramePicker::Timing::Variable;
    return soleStream ? FramePicker::Timing::ConstantLateStart : FramePicker::Timing::Constant;
}

}  // namespace

// Settles the target, the encoder and the filter chain, but builds none of them. The chain is kept
// as text because BuildFilters may need it more than once. Only video gets an m_picker, and its
// presence steers Drain later: with it frames go through Pick, without it straight to Encode.
bool StreamPipeline::Choose(std::vector<std::string>& notes, std::string& error)
{
    const JobOptions& job = *m_config.job;
    const AVOutputFormat& format = *m_config.output->Context()->oformat;
    if (m_config.kind == Kind::Video) {
        const VideoSource source = VideoSourceOf(m_config.source, m_decoder.get());
        if (!ChooseVideoTarget(job, format, source, m_video, notes, error))
            return false;
        m_encoderCodec = m_video.codec;
        // The stream's own rate as FFmpeg guesses it (the codec's, the container's), for the
        // length of frames that carry none.
        const AVRational sourceRate =
            av_guess_frame_rate(nullptr, const_cast<AVStream*>(m_config.source), nullptr);
        m_picker.emplace(m_video.rate, sourceRate, FrameTiming(format, m_config.soleStream));
        const FilterChain chain = VideoChain(job, source, m_video);
        m_chain = m_config.burnStream >= 0 ? BurnChainText(chain) : ChainText(chain);
    } else {
        if (!ChooseAudioTarget(job, format, AudioSourceOf(m_decoder.get()), m_audio, notes, error))
            return false;
        m_encoderCodec = m_audio.codec;
        m_chain = ChainText(AudioChain(job, m_config.timestampShift > 0, m_audio, m_config.gain));
    }
    return true;
}

// Adds the stream to the output and describes it from the opened encoder. AMR leaves early: m_amr
// then stands in for m_encoder, which stays empty, so code that audio can reach has to test m_amr
// first, as BuildFilters and Encode do.
bool StreamPipeline::OpenEncoder(std::vector<std::string>& notes, std::string& error)
{
    AVFormatContext* output = m_config.output->Context();
    // A stream of its own, not a copy of the source's: the source's display matrix does not
    // reach the output, whose pixels are already turned; its tags do, but those of its old
    // encoding.
    m_stream = avformat_new_stream(output, nullptr);
    if (m_stream == nullptr) {
        error = "Out of memory.";
        return false;
    }
    CopyStreamTags(*m_config.job, m_config.source, m_stream);
    m_stream->disposition = m_config.disposition;
    if (m_config.kind == Kind::Audio && m_audio.amr) {
        m_amr = AmrEncoder::Create(m_audio.amrBand, static_cast<int>(m_audio.bitRate), error);
        if (!m_amr)
            return false;
        m_amr->FillParameters(m_stream->codecpar);
        // One unit per sample, which is how EncodeAmr counts its timestamps.
        m_stream->time_base = AVRational{1, m_audio.sampleRate};
        return true;
    }

    EncoderSettings settings;
    settings.threads = m_config.job->threads;
    // Some containers keep the codec's headers once for the whole stream instead of in the
    // packets, and the encoder must know that before it opens.
    settings.globalHeader = (output->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    if (m_config.kind == Kind::Video && m_config.job->pass > 0) {
        settings.pass = m_config.job->pass;
        settings.statsPath = m_config.job->statsPath;
        // Encoders that exchange statistics through the codec context get the text itself, the
        // others only the path. statsIn points into m_statsIn, a member, so the text lives on
        // after this function returns.
        if (settings.pass == 2 && TwoPassOf(m_encoderCodec->name) == TwoPass::CodecFlags) {
            std::ifstream in(settings.statsPath, std::ios::binary);
            m_statsIn.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that could not be opened has failed without reaching its end, which is what
            // this test catches; an empty file passes with an empty text.
            if (!in.good() && !in.eof()) {
                error = "The statistics of the first pass (\"" + settings.statsPath +
                        "\") could not be read.";
                return false;
            }
            settings.statsIn = m_statsIn.c_str();
        }
    }
    m_encoder = m_config.kind == Kind::Video ? OpenVideoEncoder(m_video, settings, notes, error)
                                             : OpenAudioEncoder(m_audio, settings, notes, error);
    if (!m_encoder)
        return false;
    if (avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0) {
        error = "Out of memory.";
        return false;
    }
    // This is only a wish: a muxer may settle on another time base when it writes its header.
    // Encode therefore rescales each packet from the encoder's base to the stream's.
    m_stream->time_base = m_encoder->time_base;
    // H.265 in the MP4 family as "hvc1" (parameter sets in the sample entry), which Apple's
    // players require; FFmpeg would write "hev1".
    const std::string_view muxer = output->oformat->name;
    if (m_encoder->codec_id == AV_CODEC_ID_HEVC &&
        (muxer == "mp4" || muxer == "mov" || muxer == "ipod"))
        m_stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    if (m_config.kind == Kind::Video) {
        // The containers that describe HDR light (Matroska, WebM, MP4) take it from here.
        if (!AddHdrMetadata(m_stream, m_video.hdr)) {
            error = "Out of memory.";
            return false;
        }
        m_stream->avg_frame_rate = m_video.rate;
        m_stream->r_frame_rate = m_video.rate;
        m_stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    }
    return true;
}

// Builds the graph for frames such as `like`, or for what the decoder announces when that is null.
// The properties of the input are kept in the m_in fields, which Filter compares with each later
// frame to see whether the graph still fits. Resetting m_graph frees the old graph together with
// its filters, so m_source and m_sink are set anew on each call.
bool StreamPipeline::BuildFilters(const AVFrame* like, std::string& error)
{
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph) {
        error = "Out of memory.";
        return false;
    }
    const AVCodecContext* d = m_decoder.get();
    const AVRational timeBase = m_config.source->time_base;
    char arguments[512];
    const AVFilter* sourceFilter = nullptr;
    const AVFilter* sinkFilter = nullptr;
    if (m_config.kind == Kind::Video) {
        m_inWidth = like != nullptr ? like->width : d->width;
        m_inHeight = like != nullptr ? like->height : d->height;
        m_inFormat = like != nullptr ? like->format : d->pix_fmt;
        AVRational sar = like != nullptr ? like->sample_aspect_ratio : d->sample_aspect_ratio;
        // An aspect of 0/1 means that none was given; the pixels then count as square.
        if (sar.num <= 0 || sar.den <= 0)
            sar = AVRational{1, 1};
        std::snprintf(arguments, sizeof arguments,
                      "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", m_inWidth,
                      m_inHeight, m_inFormat, timeBase.num, timeBase.den, sar.num, sar.den);
        sourceFilter = avfilter_get_by_name("buffer");
        sinkFilter = avfilter_get_by_name("buffersink");
    } else {
        m_inSampleRate = like != nullptr ? like->sample_rate : d->sample_rate;
        m_inFormat = like != nullptr ? like->format : d->sample_fmt;
        AVChannelLayout layout{};
        av_channel_layout_copy(&layout, like != nullptr ? &like->ch_layout : &d->ch_layout);
        // A layout of unspecified order tells only how many channels there are, so the usual
        // layout for that count takes its place: 2 channels become stereo. `layout` is a copy of
        // its own, hence released once its name is in the arguments.
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = layout.nb_channels;
            av_channel_layout_uninit(&layout);
            av_channel_layout_default(&layout, channels);
        }
        m_inChannels = layout.nb_channels;
        std::snprintf(arguments, sizeof arguments,
                      "time_base=%d/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                      timeBase.num, timeBase.den, m_inSampleRate,
                      av_get_sample_fmt_name(static_cast<AVSampleFormat>(m_inFormat)),
                      ChannelLayoutName(layout).c_str());
        av_channel_layout_uninit(&layout);
        sourceFilter = avfilter_get_by_name("abuffer");
        sinkFilter = avfilter_get_by_name("abuffersink");
        // The audio filters work on whole frames, never in slices: without this the graph
        // starts a pool of slice threads for every item and waits for each to come up, which
        // leaves a core idle between items when the other core is busy.
        m_graph->nb_threads = 1;
    }
    int result = avfilter_graph_create_filter(&m_source, sourceFilter, "in", arguments, nullptr,
                                              m_graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_sink, sinkFilter, "out", nullptr, nullptr,
                                              m_graph.get());
    if (result < 0) {
        error = "The filters cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }

    if (result >= 0 && m_burner)
        result = MakeOverlaySource(m_graph.get(), timeBase, m_burner->Width(), m_burner->Height(),
                                   &m_overlays);
    if (result < 0) {
        error = "The filters cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }
    // Two kinds of failure come back separately: the returned bool is false when memory runs out,
    // while `result` holds FFmpeg's error for a chain it does not accept.
    const bool linked =
        m_burner ? LinkBurnChain(m_graph.get(), m_source, m_overlays, m_sink, m_chain, result)
                 : LinkFilterChain(m_graph.get(), m_source, m_sink, m_chain, result);
    if (!linked) {
        error = "Out of memory.";
        return false;
    }
    if (result < 0) {
        error = "The filters \"" + m_chain + "\" cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }
    if (m_config.kind == Kind::Audio) {
        // An encoder without AV_CODEC_CAP_VARIABLE_FRAME_SIZE takes audio only in pieces of its
        // own size, 1024 samples for AAC. The sink is told to cut the audio accordingly, and only
        // the last piece may be shorter. A size of 0 leaves the frames as the filters make them.
        int frameSize = 0;
        if (m_amr)
            frameSize = m_amr->FrameSamples();
        else if ((m_encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) == 0)
            frameSize = m_encoder->frame_size;
        if (frameSize > 0)
            av_buffersink_set_frame_size(m_sink, static_cast<unsigned>(frameSize));
    }
    return true;
}

// Packets of the burned-in subtitle stream come in here too and go to the burner, never to the
// decoder. When the stream is done, which can be before the input ends, further packets are
// accepted and ignored, so the caller need not stop at once.
bool StreamPipeline::Feed(AVPacket* packet, std::string& error)
{
    if (m_done)
        return true;
    if (m_burner && packet->stream_index == m_burner->StreamIndex()) {
        m_burner->Feed(packet);
        return true;
    }
    return DecodeInto(
        m_decoder.get(), packet, m_config.timestampShift, m_decoded.get(), error,
        [this] { return m_done; },
        [this](AVFrame* frame, std::string& why) { return Filter(frame, why); });
}

// Empties the stages in the order of the data, since each may still hold frames that the next one
// needs: the decoder first, by a null packet, then the graph, then the encoder. Reaching the
// graph's end in Drain flushes the encoder and sets m_done. The last step serves a stream that has
// not come that far, such as one without a graph because no frame was ever decoded.
bool StreamPipeline::Finish(std::string& error)
{
    if (m_done)
        return true;
    if (!DecodeInto(
            m_decoder.get(), nullptr, 0, m_decoded.get(), error, [this] { return m_done; },
            [this](AVFrame* frame, std::string& why) { return Filter(frame, why); }))
        return false;
    if (m_done)
        return true;
    if (m_graph) {
        if (!Filter(nullptr, error))
            return false;
    }
    if (!m_done) {
        if (!Encode(nullptr, error))
            return false;
        m_done = true;
    }
    return true;
}

// Pushes one decoded frame into the graph, or ends the graph when `frame` is null, and then drains
// it. It also follows where the media ends, in m_endPts, because the closing of the graph needs
// that time.
bool StreamPipeline::Filter(AVFrame* frame, std::string& error)
{
    if (frame != nullptr) {
        const bool changed = m_config.kind == Kind::Video
                                 ? frame->width != m_inWidth || frame->height != m_inHeight ||
                                       frame->format != m_inFormat
                                 : frame->sample_rate != m_inSampleRate ||
                                       frame->format != m_inFormat ||
                                       frame->ch_layout.nb_channels != m_inChannels;
        // A graph is built for one kind of input. A stream that goes from 1280x720 to 1920x1080
        // midway gets a new graph made from the frame itself, while the chosen target and m_chain
        // stay as they were.
        if (!m_graph || changed) {
            if (!BuildFilters(frame, error))
                return false;
        }
        // The decoder's best estimate stands in where a frame has no timestamp of its own. It can
        // still be AV_NOPTS_VALUE, and then the end is not moved.
        frame->pts = frame->best_effort_timestamp;
        if (frame->pts != AV_NOPTS_VALUE) {
            std::int64_t duration = frame->pkt_duration;
            // A frame without a duration gets a calculated one in the stream's time base: at 25
            // frames a second and 1/90000 a picture lasts 3600 units, and 1024 samples at 48000 Hz
            // and 1/1000 last 21.
            if (duration <= 0 && m_config.kind == Kind::Video)
                duration = av_rescale_q(1, av_inv_q(FrameRateOf(m_config.source)),
                                        m_config.source->time_base);
            else if (duration <= 0)
                duration = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate},
                                        m_config.source->time_base);
            // The furthest end counts, so a frame with an earlier timestamp does not pull it back.
            // AV_NOPTS_VALUE is the smallest 64-bit number, so a real end replaces it.
            m_endPts = std::max(m_endPts, frame->pts + duration);
        }
    } else if (m_endPts != AV_NOPTS_VALUE) {
        // The graph ends where the last frame ends, not where it starts.
        int result = 0;
        // Both inputs are closed at the same time, the overlay's first. AVERROR_EOF is no failure
        // here: it says that the graph wants no more input, as after the end of a trimmed range.
        if (m_overlays != nullptr)
            result = av_buffersrc_close(m_overlays, m_endPts, AV_BUFFERSRC_FLAG_PUSH);
        if (result >= 0 || result == AVERROR_EOF)
            result = av_buffersrc_close(m_source, m_endPts, AV_BUFFERSRC_FLAG_PUSH);
        if (result < 0 && result != AVERROR_EOF) {
            error = "Filtering failed (" + AvErrorText(result) + ").";
            return false;
        }
        return Drain(error);
    }
    // The overlay goes in ahead of its picture, so the pair is complete when the picture arrives.
    if (m_burner && frame != nullptr && !AddOverlay(frame->pts, error))
        return false;
    // With KEEP_REF the graph takes a reference of its own and leaves the caller's frame as it is.
    // A null frame marks the end of the input.
    const int result = av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (result < 0 && result != AVERROR_EOF) {
        error = "Filtering failed (" + AvErrorText(result) + ").";
        return false;
    }
    return Drain(error);
}

bool StreamPipeline::AddOverlay(std::int64_t pts, std::string& error)
{
    // The subtitle as it shows at the picture's time, under the picture's timestamp, so that
    // the overlay filter pairs the two.
    const std::int64_t us =
        pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, m_config.source->time_base, AV_TIME_BASE_Q);
    const AVFrame* shown = m_burner->OverlayAt(us);
    // The frame shown stays the burner's. A new reference shares its pixels but can carry this
    // picture's timestamp, so one subtitle image can go out under many pictures.
    Frame overlay = MakeFrame();
    if (shown == nullptr || !overlay || av_frame_ref(overlay.get(), shown) < 0) {
        error = "Out of memory.";
        return false;
    }
    overlay->pts = pts;
    const int result = av_buffersrc_add_frame_flags(m_overlays, overlay.get(), 0);
    if (result < 0 && result != AVERROR_EOF) {
        error = "Filtering failed (" + AvErrorText(result) + ").";
        return false;
    }
    return true;
}

// Without a cancel function the run counts as not cancelled.
bool StreamPipeline::Stopped(std::string& error) const
{
    if (!m_config.cancelled || !m_config.cancelled())
        return false;
    error = "Stopped.";
    return true;
}

// Takes frames out of the graph until it asks for more input (EAGAIN, the usual way out), reaches
// its end or the frame limit is met. The cancel check stands inside the loop because one frame put
// in can bring several out.
bool StreamPipeline::Drain(std::string& error)
{
    while (!m_done) {
        if (Stopped(error))
            return false;
        const int result = av_buffersink_get_frame(m_sink, m_filtered.get());
        if (result == AVERROR(EAGAIN))
            return true;
        if (result == AVERROR_EOF) {
            // The range ended or the input did: the last frame's closing copies, then flush the
            // encoder.
            m_filtersEnded = true;
            if (m_picker && !Pick(nullptr, error))
                return false;
            if (!Encode(nullptr, error))
                return false;
            m_done = true;
            return true;
        }
        if (result < 0) {
            error = "Filtering failed (" + AvErrorText(result) + ").";
            return false;
        }
        const bool ok = m_picker ? Pick(m_filtered.get(), error) : Encode(m_filtered.get(), error);
        av_frame_unref(m_filtered.get());
        if (!ok)
            return false;
        // At the limit the encoder is flushed at once, without waiting for the input to end.
        // Setting m_done then ends this loop and lets Feed ignore whatever is still read.
        if (LimitReached()) {
            if (!Encode(nullptr, error))
                return false;
            m_done = true;
        }
    }
    return true;
}

// A maximum of 0 or less means no limit. m_frames counts frames given to the encoder, so repeated
// copies count as well.
bool StreamPipeline::LimitReached() const
{
    return m_config.maxFrames > 0 && m_frames >= m_config.maxFrames;
}

// Lets the picker decide how often the previous frame is repeated and how often the new one is
// used. With firstSlot 10, previous 2 and current 1, the previous frame fills slots 10 and 11 and
// the new one slot 12. A null frame asks for the closing copies, which can only repeat the
// previous frame.
bool StreamPipeline::Pick(AVFrame* frame, std::string& error)
{
    const FramePicker::Copies copies =
        frame != nullptr
            ? m_picker->Take(frame->pts, frame->pkt_duration, av_buffersink_get_time_base(m_sink))
            : m_picker->Closing();
    // Before the first frame there is none to repeat: the first one fills its own gap.
    AVFrame* previous = m_hasPrevious ? m_previous.get() : frame;
    if (!EncodeCopies(previous, copies.previous, copies.firstSlot, error) ||
        !EncodeCopies(frame, copies.current, copies.firstSlot + copies.previous, error))
        return false;
    // The frame is remembered even when it got no copy itself, since it may have to fill a gap
    // before the next one.
    if (frame != nullptr) {
        av_frame_unref(m_previous.get());
        if (av_frame_ref(m_previous.get(), frame) < 0) {
            error = "Out of memory.";
            return false;
        }
        m_hasPrevious = true;
    }
    return true;
}

bool StreamPipeline::EncodeCopies(AVFrame* frame, std::int64_t count, std::int64_t slot,
                                  std::string& error)
{
    // A null frame means there is nothing to repeat, as when the stream closes without having had
    // a picture. The limit is tested for each copy, because a single long gap could otherwise run
    // past it.
    for (std::int64_t i = 0; frame != nullptr && i < count && !LimitReached(); ++i) {
        // Each copy is a separate reference to the same pixels: Encode changes the timestamp,
        // picture type and side data of what it is given, and the encoder may still hold the copy
        // before.
        Frame copy = MakeFrame();
        if (!copy || av_frame_ref(copy.get(), frame) < 0) {
            error = "Out of memory.";
            return false;
        }
        copy->pts = av_rescale_q(slot + i, m_picker->SlotTimeBase(), m_encoder->time_base);
        if (!Encode(copy.get(), error))
            return false;
    }
    return true;
}

// Sends one frame, or null to flush, and then writes every packet the encoder has ready, which may
// be none or several. Because the loop runs until EAGAIN, the encoder has room for the next frame
// when it comes.
bool StreamPipeline::Encode(AVFrame* frame, std::string& error)
{
    if (m_amr)
        return EncodeAmr(frame, error);
    if (frame == nullptr) {
        // The flush is sent only once. A second null frame returns here, so the statistics are not
        // gathered and written again.
        if (m_encoderFlushed)
            return true;
        m_encoderFlushed = true;
    } else {
        // Video frames come with their slot in the encoder's time base already (Pick).
        if (m_config.kind == Kind::Audio)
            frame->pts =
                av_rescale_q(frame->pts, av_buffersink_get_time_base(m_sink), m_encoder->time_base);
        if (m_config.kind == Kind::Video) {
            // The decoder leaves the source's picture type in the frame, and an encoder would take
            // it as a request for that same type. NONE lets it place its own key frames.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            // The output carries no rotation: its pixels are turned as the stream asks, and no
            // matrix that the decoder found in a picture goes on to an encoder that may write it.
            av_frame_remove_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
        }
        ++m_frames;
    }
    int result = avcodec_send_frame(m_encoder.get(), frame);
    if (result < 0 && result != AVERROR_EOF) {
        error = std::string("The ") + m_encoderCodec->name + " encoder failed (" +
                AvErrorText(result) + ").";
        return false;
    }
    while (true) {
        if (Stopped(error))
            return false;
        result = avcodec_receive_packet(m_encoder.get(), m_packet.get());
        if (result == AVERROR(EAGAIN))
            return true;
        if (result == AVERROR_EOF)
            return KeepStatistics(true, error);
        if (result < 0) {
            error = std::string("The ") + m_encoderCodec->name + " encoder failed (" +
                    AvErrorText(result) + ").";
            return false;
        }
        if (!KeepStatistics(false, error))
            return false;
        av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_stream->time_base);
        if (!Write(m_packet.get(), error))
            return false;
    }
}

// Encodes one block of exactly FrameSamples samples. The buffer starts out as zeros, so a short
// last frame is filled up with silence: 100 samples in a block of 160 are followed by 60 zeros.
// The samples are read as 16-bit values from the first plane, one per position, so the filter
// chain has to deliver mono in that format.
bool StreamPipeline::EncodeAmr(AVFrame* frame, std::string& error)
{
    // There is nothing to flush, as each block gives its packet at once.
    if (frame == nullptr)
        return true;
    const int size = m_amr->FrameSamples();
    std::vector<int16_t> samples(static_cast<std::size_t>(size), 0);
    const int count = std::min(frame->nb_samples, size);
    std::memcpy(samples.data(), frame->data[0], static_cast<std::size_t>(count) * sizeof(int16_t));
    const int result = m_amr->Encode(samples.data(), m_amrPts, m_packet.get());
    if (result < 0) {
        error = "The AMR encoder failed (" + AvErrorText(result) + ").";
        return false;
    }
    // Timestamps move by whole blocks, padded or not: with 160 samples a block, packets start at
    // 0, 160 and 320.
    m_amrPts += size;
    ++m_frames;
    av_packet_rescale_ts(m_packet.get(), AVRational{1, m_audio.sampleRate}, m_stream->time_base);
    return Write(m_packet.get(), error);
}

// Gathers the first pass's statistics from encoders that hand them out in stats_out; for other
// encoders and passes it does nothing. Encode calls it for each packet and once more at the
// encoder's end. The file is opened only then, so a pass stopped early leaves an existing file
// untouched.
bool StreamPipeline::KeepStatistics(bool ended, std::string& error)
{
    if (m_config.kind != Kind::Video || m_config.job->pass != 1 ||
        TwoPassOf(m_encoderCodec->name) != TwoPass::CodecFlags)
        return true;
    // As FFmpeg's own program does: what stats_out holds after every packet and at the end
    // (libvpx gives all of it then, the MPEG family a line per picture).
    if (m_encoder->stats_out != nullptr)
        m_statsOut += m_encoder->stats_out;
    if (!ended)
        return true;
    std::ofstream out(m_config.job->statsPath, std::ios::binary | std::ios::trunc);
    out << m_statsOut;
    // Buffered text may reach the disk only on closing, so the stream is tested after this and not
    // before.
    out.close();
    if (!out) {
        error = "The statistics of the first pass (\"" + m_config.job->statsPath +
                "\") could not be written.";
        return false;
    }
    return true;
}

bool StreamPipeline::Write(AVPacket* packet, std::string& error)
{
    packet->stream_index = m_stream->index;
    if (packet->pts != AV_NOPTS_VALUE) {
        const std::int64_t end = packet->pts + std::max<std::int64_t>(packet->duration, 0);
        // Packets leave the encoder in decoding order, so their times can step back where pictures
        // are reordered. The furthest end is kept: ends at 40, 160 and 80 ms give positions of 40,
        // 160 and 160. A negative duration counts as 0.
        m_positionMs = std::max(m_positionMs, av_rescale_q(end, m_stream->time_base, {1, 1000}));
    }
    const int result = m_config.output->Write(packet);
    if (result < 0) {
        error =
            "Writing \"" + m_config.output->Target() + "\" failed (" + AvErrorText(result) + ").";
        return false;
    }
    return true;
}

}  // namespace kestrum
