#include "FrameSampler.h"

#include <cstdint>

#include "ErrorText.h"

namespace kestrum {

std::unique_ptr<FrameSampler> FrameSampler::Create(AVFormatContext* input, int stream,
                                                   const IoGuard& guard, const std::string& path,
                                                   std::string& error)
{
    std::unique_ptr<FrameSampler> sampler(new FrameSampler);
    sampler->m_input = input;
    sampler->m_stream = stream;
    sampler->m_guard = &guard;
    const AVCodecParameters* parameters = input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        error = std::string("The ") + avcodec_get_name(parameters->codec_id) + " video of \"" +
                path + "\" cannot be decoded.";
        return nullptr;
    }
    sampler->m_decoder.reset(avcodec_alloc_context3(codec));
    if (!sampler->m_decoder ||
        avcodec_parameters_to_context(sampler->m_decoder.get(), parameters) < 0) {
        error = "Out of memory.";
        return nullptr;
    }
    AVCodecContext* decoder = sampler->m_decoder.get();
    decoder->pkt_timebase = input->streams[stream]->time_base;
    // Slices in parallel, but no frame threads: those hold pictures back after every seek.
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_SLICE;
    const int result = avcodec_open2(decoder, codec, nullptr);
    if (result < 0) {
        error = std::string("The ") + codec->name + " decoder cannot start for \"" + path + "\" (" +
                AvErrorText(result) + ").";
        return nullptr;
    }
    return sampler;
}

bool FrameSampler::FeedDecoder()
{
    while (!m_endSent) {
        if (m_guard->ShouldStop())
            return false;
        if (av_read_frame(m_input, m_packet.get()) < 0) {
            if (m_guard->ShouldStop())
                return false;
            avcodec_send_packet(m_decoder.get(), nullptr);
            m_endSent = true;
            return true;
        }
        const bool ours = m_packet->stream_index == m_stream;
        if (ours)
            avcodec_send_packet(m_decoder.get(), m_packet.get());  // a damaged packet is passed
        av_packet_unref(m_packet.get());
        if (ours)
            return true;
    }
    return false;
}

std::int64_t FrameSampler::KeyFrameBefore(std::int64_t time) const
{
    AVStream* stream = m_input->streams[m_stream];
    const int index = av_index_search_timestamp(stream, time, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry = index >= 0 ? avformat_index_get_entry(stream, index) : nullptr;
    return entry != nullptr ? entry->timestamp : AV_NOPTS_VALUE;
}

bool FrameSampler::FrameAt(std::int64_t time, bool seek, AVFrame* frame)
{
    av_frame_unref(frame);
    if (seek && m_position != AV_NOPTS_VALUE && m_position < time && !m_endSent) {
        const std::int64_t key = KeyFrameBefore(time);
        seek = key == AV_NOPTS_VALUE || key > m_position;
    }
    if (seek && avformat_seek_file(m_input, m_stream, INT64_MIN, time, time, 0) >= 0) {
        avcodec_flush_buffers(m_decoder.get());
        m_endSent = false;
        m_position = AV_NOPTS_VALUE;
    }
    int decoded = 0;
    while (true) {
        if (m_guard->ShouldStop()) {
            av_frame_unref(frame);
            return false;
        }
        const int result = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (result >= 0) {
            av_frame_unref(frame);
            av_frame_move_ref(frame, m_decoded.get());
            const std::int64_t at = frame->best_effort_timestamp;
            m_position = at;
            if (at == AV_NOPTS_VALUE || at >= time || ++decoded >= kDecodeLimit)
                return true;
            continue;
        }
        if (result == AVERROR_EOF)
            return frame->buf[0] != nullptr;  // the stream's last picture stands in
        // The decoder wants more, or skipped a damaged picture.
        if (!FeedDecoder()) {
            if (m_guard->ShouldStop())
                av_frame_unref(frame);
            return frame->buf[0] != nullptr;
        }
    }
}

}  // namespace kestrum
