/*
 * Carries an input's subtitle streams into the output file, either by passing their packets on or
 * by decoding each event and encoding it in a coding the muxer takes. AddSubtitleStreams picks the
 * streams, asks PlanSubtitle what to do with each and has SubtitleStream::Create add the output
 * stream, which has to happen before the file's header is written. From then on each packet goes
 * through Feed: Cut trims it to the job's time range, Recode handles it if a decoder was opened,
 * and Write puts it out. Cut works in the source's time base and Write in the output stream's, so
 * the rescaling between them must keep its place.
 */
#include "SubtitleStream.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "ErrorText.h"
#include "OutputFile.h"
#include "SourceTags.h"

namespace kestrum {

namespace {

// Room for one encoded event, as the ffmpeg program gives it.
constexpr int kEncodedEventBytes = 1024 * 1024;

// A coding found neither here nor in IsTextSubtitle gets the empty plan from PlanSubtitle, and
// AddSubtitleStreams then counts it among the text subtitles in its note.
bool IsPictureSubtitle(AVCodecID codec)
{
    return codec == AV_CODEC_ID_DVD_SUBTITLE || codec == AV_CODEC_ID_DVB_SUBTITLE ||
           codec == AV_CODEC_ID_HDMV_PGS_SUBTITLE;
}

bool IsTextSubtitle(AVCodecID codec)
{
    return codec == AV_CODEC_ID_SUBRIP || codec == AV_CODEC_ID_ASS || codec == AV_CODEC_ID_SSA ||
           codec == AV_CODEC_ID_WEBVTT || codec == AV_CODEC_ID_MOV_TEXT ||
           codec == AV_CODEC_ID_TEXT;
}

// The output's kind of file as the user knows it: its extension ("AVI"), else the muxer's name.
std::string KindOfFile(const OutputFile& output)
{
    const std::string& target = output.Target();
    const std::size_t slash = target.rfind('/');
    const std::size_t dot = target.rfind('.');
    // The dot must come after the last slash and have something behind it: "/tmp/clip.avi" gives
    // "AVI", while "/tmp/v1.2/clip" and "clip." fall back to the muxer's name.
    const bool named = dot != std::string::npos && dot + 1 < target.size() &&
                       (slash == std::string::npos || dot > slash);
    std::string kind = named ? target.substr(dot + 1) : output.MuxerName();
    // toupper is undefined for negative values, which the bytes of a non-ASCII name can be where
    // char is signed; hence the cast.
    for (char& c : kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kind;
}

}  // namespace

// Copying is preferred wherever the container takes the coding as it is. SubRip stays SubRip in
// Matroska but becomes MOV text in MP4; MOV text and WebVTT become ASS in Matroska. Pictures are
// never recoded, so outside Matroska they get the empty plan.
SubtitlePlan PlanSubtitle(AVCodecID source, std::string_view muxer)
{
    using Way = SubtitlePlan::Way;
    const bool text = IsTextSubtitle(source);
    if (muxer == "matroska") {
        if (IsPictureSubtitle(source) || source == AV_CODEC_ID_SUBRIP ||
            source == AV_CODEC_ID_ASS || source == AV_CODEC_ID_SSA)
            return {Way::Copy, source};
        return text ? SubtitlePlan{Way::Recode, AV_CODEC_ID_ASS} : SubtitlePlan{};
    }
    AVCodecID own = AV_CODEC_ID_NONE;
    if (muxer == "webm")
        own = AV_CODEC_ID_WEBVTT;
    else if (muxer == "mp4" || muxer == "mov" || muxer == "ipod" || muxer == "3gp" ||
             muxer == "3g2")
        own = AV_CODEC_ID_MOV_TEXT;
    if (own == AV_CODEC_ID_NONE || !text)
        return {};
    return {source == own ? Way::Copy : Way::Recode, own};
}

SubtitleStream::~SubtitleStream() = default;

// The output's context owns the new stream, so a failure after avformat_new_stream leaves that
// stream in the context and the output cannot sensibly be used further. The config is copied, but
// what it points to (source, job, output) must outlive the result.
std::unique_ptr<SubtitleStream> SubtitleStream::Create(const Config& config,
                                                       const SubtitlePlan& plan, std::string& error)
{
    std::unique_ptr<SubtitleStream> s(new SubtitleStream);
    s->m_config = config;
    AVFormatContext* output = config.output->Context();
    s->m_stream = avformat_new_stream(output, nullptr);
    if (s->m_stream == nullptr) {
        error = "Out of memory.";
        return nullptr;
    }
    if (plan.way == SubtitlePlan::Way::Copy) {
        if (avcodec_parameters_copy(s->m_stream->codecpar, config.source->codecpar) < 0) {
            error = "Out of memory.";
            return nullptr;
        }
        // The source container's tag for the coding means nothing in another container.
        s->m_stream->codecpar->codec_tag = 0;
        // Only a wish: the muxer may choose another time base when it writes the header, which is
        // why Feed rescales even copied packets.
        s->m_stream->time_base = config.source->time_base;
    } else if (!s->OpenRecoder(plan.codec, error)) {
        return nullptr;
    }
    CopyStreamTags(*config.job, config.source, s->m_stream);
    s->m_stream->disposition =
        config.source->disposition &
        (AV_DISPOSITION_DEFAULT | AV_DISPOSITION_FORCED | AV_DISPOSITION_HEARING_IMPAIRED);
    return s;
}

// The order matters. Opening the decoder yields the subtitle header, the encoder needs that header
// before it is opened, and the stream's parameters are taken last because opening the encoder may
// produce extradata.
bool SubtitleStream::OpenRecoder(AVCodecID target, std::string& error)
{
    const AVCodecParameters* parameters = m_config.source->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    const AVCodec* encoder = avcodec_find_encoder(target);
    if (decoder == nullptr || encoder == nullptr) {
        error = std::string("The ") + avcodec_get_name(parameters->codec_id) +
                " subtitles of the input cannot be turned into " + avcodec_get_name(target) + ".";
        return false;
    }
    m_decoder.reset(avcodec_alloc_context3(decoder));
    if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), parameters) < 0) {
        error = "Out of memory.";
        return false;
    }
    // Without this the decoder cannot turn packet times into microseconds; the events would come
    // out with no timestamp and Recode would skip them.
    m_decoder->pkt_timebase = m_config.source->time_base;
    int result = avcodec_open2(m_decoder.get(), decoder, nullptr);
    if (result < 0) {
        error = std::string("The ") + decoder->name + " subtitle decoder cannot start (" +
                AvErrorText(result) + ").";
        return false;
    }
    m_encoder.reset(avcodec_alloc_context3(encoder));
    if (!m_encoder) {
        error = "Out of memory.";
        return false;
    }
    m_encoder->time_base = AV_TIME_BASE_Q;
    // The styles the decoder found (or made up) describe the events to the encoder.
    if (m_decoder->subtitle_header != nullptr && m_decoder->subtitle_header_size > 0) {
        const int size = m_decoder->subtitle_header_size;
        // The header is text, so it gets a terminating zero that the size does not count. The
        // encoder context frees the buffer, which therefore has to come from FFmpeg's allocator.
        m_encoder->subtitle_header = static_cast<uint8_t*>(av_mallocz(size + 1));
        if (m_encoder->subtitle_header == nullptr) {
            error = "Out of memory.";
            return false;
        }
        std::copy_n(m_decoder->subtitle_header, size, m_encoder->subtitle_header);
        m_encoder->subtitle_header_size = size;
    }
    if ((m_config.output->Context()->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(m_encoder.get(), encoder, nullptr);
    if (result < 0) {
        error = std::string("The ") + encoder->name + " subtitle encoder cannot start (" +
                AvErrorText(result) + ").";
        return false;
    }
    if (avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0) {
        error = "Out of memory.";
        return false;
    }
    m_stream->time_base = AVRational{1, 1000};
    return true;
}

// Moves the packet to the output's time line, where the job's start is 0, and returns false if
// none of it falls in the range. With a millisecond time base, no shift, startMs 10000 and
// durationMs 5000, an event at 8000 lasting 4000 becomes one at 0 lasting 2000, and one at 14000
// lasting 3000 is shortened to 1000. One that ends exactly at 10000 is dropped.
bool SubtitleStream::Cut(AVPacket* packet) const
{
    const AVRational timeBase = m_config.source->time_base;
    std::int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (start == AV_NOPTS_VALUE)
        return false;
    start += m_config.timestampShift;
    const std::int64_t duration = std::max<std::int64_t>(packet->duration, 0);
    std::int64_t end = start + duration;
    const JobOptions& job = *m_config.job;
    const std::int64_t from = av_rescale_q(job.startMs, AVRational{1, 1000}, timeBase);
    // A durationMs of 0 or less means no end to the range.
    const std::int64_t to = job.durationMs > 0
                                ? from + av_rescale_q(job.durationMs, AVRational{1, 1000}, timeBase)
                                : INT64_MAX;
    // An event of no length (a picture subtitle that waits for the next one to clear it)
    // counts at its start only.
    if (start >= to || (duration > 0 ? end <= from : start < from))
        return false;
    start = std::max(start, from);
    end = std::min(end, to);
    packet->pts = packet->dts = start - from;
    packet->duration = duration > 0 ? end - start : 0;
    return true;
}

// Changes the caller's packet in place. True also covers packets that were left out; false means
// the conversion cannot go on. Cutting comes first, so the decoder sees only events that are kept,
// with their times already on the output's time line.
bool SubtitleStream::Feed(AVPacket* packet, std::string& error)
{
    if (!Cut(packet))
        return true;
    if (m_decoder)
        return Recode(packet, error);
    av_packet_rescale_ts(packet, m_config.source->time_base, m_stream->time_base);
    return Write(packet, error);
}

// The decoded subtitle and m_packet's buffer are both freed by hand, so every return added after
// the decoding must release what is held at that point.
bool SubtitleStream::Recode(AVPacket* packet, std::string& error)
{
    AVSubtitle subtitle{};
    int got = 0;
    // A damaged event is skipped, as players do.
    if (avcodec_decode_subtitle2(m_decoder.get(), &subtitle, &got, packet) < 0 || got == 0)
        return true;
    const auto release = [&subtitle] { avsubtitle_free(&subtitle); };
    // An event without rectangles only clears the screen and gives the encoder nothing to write.
    if (subtitle.num_rects == 0 || subtitle.pts == AV_NOPTS_VALUE) {
        release();
        return true;
    }
    // The event's times as the encoders want them: from its timestamp, shown at once.
    std::int64_t shownMs = subtitle.end_display_time - subtitle.start_display_time;
    // Both values mean that the decoder knows no end, so the packet's duration, already trimmed by
    // Cut, is used.
    if (subtitle.end_display_time == 0 || subtitle.end_display_time == UINT32_MAX)
        shownMs = av_rescale_q(packet->duration, m_config.source->time_base, AVRational{1, 1000});
    // The encoder refuses a start_display_time other than 0, so the delay moves into the
    // timestamp: pts 4000000 with display times 500 to 2500 becomes pts 4500000 with 0 to 2000.
    subtitle.pts += av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    subtitle.start_display_time = 0;
    subtitle.end_display_time = static_cast<std::uint32_t>(std::max<std::int64_t>(shownMs, 0));

    // The encoder writes into a buffer of fixed size; av_shrink_packet then cuts the packet to the
    // bytes used.
    if (av_new_packet(m_packet.get(), kEncodedEventBytes) < 0) {
        release();
        error = "Out of memory.";
        return false;
    }
    const int size =
        avcodec_encode_subtitle(m_encoder.get(), m_packet->data, m_packet->size, &subtitle);
    // Read before release(), because avsubtitle_free clears the structure.
    const std::int64_t pts = subtitle.pts;
    release();
    if (size < 0) {
        av_packet_unref(m_packet.get());
        error = std::string("The ") + m_encoder->codec->name + " subtitle encoder failed (" +
                AvErrorText(size) + ").";
        return false;
    }
    av_shrink_packet(m_packet.get(), size);
    m_packet->pts = m_packet->dts = av_rescale_q(pts, AV_TIME_BASE_Q, m_stream->time_base);
    m_packet->duration = av_rescale_q(shownMs, AVRational{1, 1000}, m_stream->time_base);
    const bool ok = Write(m_packet.get(), error);
    av_packet_unref(m_packet.get());
    return ok;
}

// Expects times in the output stream's time base, as the order is judged after rounding: events
// apart in the source may coincide here. For timestamps 1000, 1000, 900, a container that allows
// equal ones gets the first two, a strict one only the first. A dropped event still returns true.
bool SubtitleStream::Write(AVPacket* packet, std::string& error)
{
    // Events that begin together (two speakers at once) may share a timestamp where the
    // container allows; one that would go back in time is dropped rather than refused.
    const bool sameAllowed = (m_config.output->Context()->oformat->flags & AVFMT_TS_NONSTRICT) != 0;
    if (m_lastDts != AV_NOPTS_VALUE &&
        (packet->dts < m_lastDts || (packet->dts == m_lastDts && !sameAllowed)))
        return true;
    m_lastDts = packet->dts;
    packet->stream_index = m_stream->index;
    // The byte position in the source file says nothing about the output.
    packet->pos = -1;
    const int result = m_config.output->Write(packet);
    if (result < 0) {
        error =
            "Writing \"" + m_config.output->Target() + "\" failed (" + AvErrorText(result) + ").";
        return false;
    }
    return true;
}

// Numbers are checked before any stream is created, so a bad one leaves the output and `routes`
// untouched. A later failure in Create keeps the routes already added.
bool AddSubtitleStreams(const JobOptions& job, const AVFormatContext* input, std::int64_t offsetMs,
                        OutputFile& output, std::vector<SubtitleRoute>& routes,
                        std::vector<std::string>& notes, std::string& error)
{
    std::vector<int> found;  // the input's subtitle streams, in the file's order
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            found.push_back(static_cast<int>(i));
    }
    std::vector<int> numbers;  // from 1 among `found`
    // Asking for all subtitles of an input that has none is no error, unlike asking for a number
    // it lacks.
    if (job.allSubtitles) {
        for (std::size_t n = 1; n <= found.size(); ++n)
            numbers.push_back(static_cast<int>(n));
    } else {
        for (const int number : job.subtitles) {
            if (number < 1 || number > static_cast<int>(found.size())) {
                error = "\"" + std::string(input->url) + "\" has no subtitle stream " +
                        std::to_string(number) + " (it has " + std::to_string(found.size()) + ").";
                return false;
            }
            // Repeats are dropped and the order asked for is not kept: 3, 1, 3 gives streams 1 and
            // 3 in the file's order.
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                numbers.push_back(number);
        }
        std::sort(numbers.begin(), numbers.end());
    }

    bool droppedPictures = false;
    bool droppedText = false;
    const std::string muxer = output.MuxerName();
    for (const int number : numbers) {
        if (number == job.burnSubtitles)
            continue;  // drawn onto the picture instead
        const AVStream* source = input->streams[found[static_cast<std::size_t>(number - 1)]];
        const SubtitlePlan plan = PlanSubtitle(source->codecpar->codec_id, muxer);
        // A stream the container cannot hold does not fail the job; it is remembered for the
        // single note made at the end.
        if (plan.way == SubtitlePlan::Way::Drop) {
            (IsPictureSubtitle(source->codecpar->codec_id) ? droppedPictures : droppedText) = true;
            continue;
        }
        SubtitleStream::Config config;
        config.source = source;
        config.job = &job;
        config.output = &output;
        // On the output's time line as the other streams of this input are.
        if (input->start_time != AV_NOPTS_VALUE)
            config.timestampShift -=
                av_rescale_q(input->start_time, AV_TIME_BASE_Q, source->time_base);
        // For an input starting at 1.4 s and an offset of 500 ms, the shift in milliseconds is
        // -1400 + 500 = -900, so a packet at 2400 lands at 1500 before Cut takes off the job's
        // start.
        config.timestampShift += av_rescale_q(offsetMs, AVRational{1, 1000}, source->time_base);
        auto stream = SubtitleStream::Create(config, plan, error);
        if (!stream)
            return false;
        // Keyed by the stream's index in the input, which is what a packet read from it carries,
        // and not by its subtitle number.
        routes.push_back({source->index, std::move(stream)});
    }
    const std::string kind = KindOfFile(output);
    if (droppedPictures && droppedText)
        notes.push_back("The subtitles are not kept: " + kind + " files cannot hold them.");
    else if (droppedPictures)
        notes.push_back("The picture subtitles are not kept: " + kind +
                        " files cannot hold them (MKV files can).");
    else if (droppedText)
        notes.push_back("The text subtitles are not kept: " + kind + " files cannot hold them.");
    return true;
}

}  // namespace kestrum
