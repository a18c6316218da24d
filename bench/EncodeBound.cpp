#include "EncodeBound.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace pellumar::bench {

namespace {

struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The file's samples, one vector per channel (16-bit), and its rate and layout.
struct Decoded {
    int rate = 0;
    AVChannelLayout layout{};
    std::vector<std::vector<std::int16_t>> channels;
};

bool Decode(const std::filesystem::path& file, Decoded& decoded, std::string& error)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open " + file.string();
        return false;
    }
    std::unique_ptr<AVFormatContext, FormatClose> input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0 || raw->nb_streams < 1) {
        error = "no streams in " + file.string();
        return false;
    }
    const AVCodecParameters* parameters = raw->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (codec == nullptr || !decoder ||
        avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0 ||
        decoder->sample_fmt != AV_SAMPLE_FMT_S16) {
        error = "not 16-bit PCM: " + file.string();
        return false;
    }
    decoded.rate = decoder->sample_rate;
    // The usual order for the count (a WAV file's decoder names none, which libmp3lame refuses).
    av_channel_layout_default(&decoded.layout, decoder->ch_layout.nb_channels);
    const int count = decoder->ch_layout.nb_channels;
    decoded.channels.assign(static_cast<std::size_t>(count), {});
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(frame->data[0]);
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int c = 0; c < count; ++c)
                    decoded.channels[static_cast<std::size_t>(c)].push_back(samples[i * count + c]);
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == 0 && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return true;
}

// Encodes the samples as an MP3 stream, returning the encoder's CPU time; negative on failure.
double Encode(const Decoded& decoded, long bitRate, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    std::unique_ptr<AVCodecContext, CodecFree> encoder(avcodec_alloc_context3(codec));
    if (codec == nullptr || !encoder) {
        error = "no libmp3lame encoder";
        return -1;
    }
    encoder->sample_fmt = AV_SAMPLE_FMT_S16P;
    encoder->sample_rate = decoded.rate;
    encoder->bit_rate = bitRate;
    encoder->time_base = AVRational{1, decoded.rate};
    av_channel_layout_copy(&encoder->ch_layout, &decoded.layout);
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());

    double spent = 0;
    double start = ThreadSeconds();
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        error = "libmp3lame does not open";
        return -1;
    }
    spent += ThreadSeconds() - start;
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1152;
    const std::size_t total = decoded.channels.empty() ? 0 : decoded.channels[0].size();
    const auto receive = [&] {
        while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0)
            av_packet_unref(packet.get());
    };
    for (std::size_t at = 0; at < total; at += static_cast<std::size_t>(frameSize)) {
        const int n = static_cast<int>(std::min<std::size_t>(frameSize, total - at));
        frame->format = AV_SAMPLE_FMT_S16P;
        frame->sample_rate = decoded.rate;
        frame->nb_samples = n;
        av_channel_layout_copy(&frame->ch_layout, &decoded.layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            error = "out of memory";
            return -1;
        }
        for (std::size_t c = 0; c < decoded.channels.size(); ++c)
            std::memcpy(frame->data[c], decoded.channels[c].data() + at,
                        static_cast<std::size_t>(n) * sizeof(std::int16_t));
        frame->pts = static_cast<std::int64_t>(at);
        start = ThreadSeconds();
        const int sent = avcodec_send_frame(encoder.get(), frame.get());
        receive();
        spent += ThreadSeconds() - start;
        av_frame_unref(frame.get());
        if (sent < 0) {
            error = "libmp3lame refuses a frame";
            return -1;
        }
    }
    start = ThreadSeconds();
    avcodec_send_frame(encoder.get(), nullptr);
    receive();
    spent += ThreadSeconds() - start;
    return spent;
}

}  // namespace

double EncoderSeconds(const std::vector<std::filesystem::path>& files, long bitRate,
                      std::string& error, unsigned threads)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::vector<double> spent(std::max(1u, threads), 0.0);
    const auto work = [&](std::size_t slot) {
        for (std::size_t i = next++; i < files.size() && !failed; i = next++) {
            std::string why;
            Decoded decoded;
            const double seconds =
                Decode(files[i], decoded, why) ? Encode(decoded, bitRate, why) : -1;
            av_channel_layout_uninit(&decoded.layout);
            if (seconds < 0) {
                failed = true;
                const std::lock_guard<std::mutex> hold(errorLock);
                error = why;
                return;
            }
            spent[slot] += seconds;
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t slot = 1; slot < spent.size(); ++slot)
        workers.emplace_back(work, slot);
    work(0);
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        return -1;
    return std::accumulate(spent.begin(), spent.end(), 0.0);
}

}  // namespace pellumar::bench
