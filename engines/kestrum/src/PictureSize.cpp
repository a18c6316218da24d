#include "PictureSize.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "FfmpegHandles.h"
#include "HdrMetadata.h"
#include "StreamFacts.h"

namespace kestrum {

namespace {

// One video stream's decoder, until its first picture.
struct Measure {
    AVStream* stream = nullptr;
    CodecContext decoder;
    bool done = false;
};

// Takes every picture the decoder has ready; true once one came.
bool ReceivePicture(Measure& measure, AVFrame* frame)
{
    while (avcodec_receive_frame(measure.decoder.get(), frame) >= 0) {
        AVCodecParameters* parameters = measure.stream->codecpar;
        if (frame->width > 0 && frame->height > 0) {
            parameters->width = frame->width;
            parameters->height = frame->height;
            // HEVC and AV1 carry an HDR picture's light in messages of the coding, which the
            // container often leaves unsaid: the first picture tells it for the stream.
            AddHdrMetadata(measure.stream, HdrMetadataOfFrame(frame));
            measure.done = true;
        }
        av_frame_unref(frame);
        if (measure.done)
            return true;
    }
    return false;
}

}  // namespace

void TakeDecodedPictureSizes(AVFormatContext* input, std::deque<Packet>* kept)
{
    std::vector<Measure> measures(input->nb_streams);
    int pending = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = input->streams[i];
        if (!IsRealVideo(stream))
            continue;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (codec == nullptr)
            continue;
        CodecContext decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
            continue;
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 1;
        // Only the size counts: pictures in decoding order (no wait for the reordered first
        // one) and no deblocking, neither of which changes a picture's size.
        decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
        decoder->skip_loop_filter = AVDISCARD_ALL;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            continue;
        measures[i].stream = stream;
        measures[i].decoder = std::move(decoder);
        ++pending;
    }
    if (pending == 0)
        return;

    Packet packet = MakePacket();
    Frame frame = MakeFrame();
    if (!packet || !frame)
        return;
    for (int read = 0; pending > 0 && read < kPictureSizePackets; ++read) {
        if (av_read_frame(input, packet.get()) < 0)
            break;
        const auto index = static_cast<unsigned>(packet->stream_index);
        if (index < measures.size() && measures[index].decoder && !measures[index].done) {
            Measure& measure = measures[index];
            if (avcodec_send_packet(measure.decoder.get(), packet.get()) >= 0 &&
                ReceivePicture(measure, frame.get()))
                --pending;
        }
        if (kept != nullptr) {
            Packet copy = MakePacket();
            if (copy) {
                av_packet_move_ref(copy.get(), packet.get());
                kept->push_back(std::move(copy));
            }
        }
        av_packet_unref(packet.get());
    }
    // Decoders that hold pictures back give them up at the end.
    for (Measure& measure : measures) {
        if (measure.decoder && !measure.done &&
            avcodec_send_packet(measure.decoder.get(), nullptr) >= 0)
            ReceivePicture(measure, frame.get());
    }
}

std::vector<PictureFacts> PictureSizesOf(const AVFormatContext* input)
{
    std::vector<PictureFacts> sizes(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        sizes[i].codec = stream->codecpar->codec_id;
        if (IsRealVideo(stream)) {
            sizes[i].width = stream->codecpar->width;
            sizes[i].height = stream->codecpar->height;
            sizes[i].hdr = HdrMetadataOfStream(stream);
        }
    }
    return sizes;
}

bool ApplyPictureSizes(const std::vector<PictureFacts>& sizes, AVFormatContext* input)
{
    if (sizes.size() != input->nb_streams)
        return false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (sizes[i].codec != input->streams[i]->codecpar->codec_id)
            return false;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVCodecParameters* to = input->streams[i]->codecpar;
        if (IsRealVideo(input->streams[i]) && sizes[i].width > 0 && sizes[i].height > 0) {
            to->width = sizes[i].width;
            to->height = sizes[i].height;
            AddHdrMetadata(input->streams[i], sizes[i].hdr);
        }
    }
    return true;
}

void MeasurePictureSizes(const std::string& path, AVFormatContext* input, OpenedFile& opened,
                         std::deque<Packet>* kept)
{
    const bool video = std::any_of(input->streams, input->streams + input->nb_streams,
                                   [](const AVStream* stream) { return IsRealVideo(stream); });
    if (!video)
        return;
    if (opened.facts.pictures && ApplyPictureSizes(opened.facts.sizes, input))
        return;
    TakeDecodedPictureSizes(input, kept);
    opened.facts.pictures = true;
    opened.facts.sizes = PictureSizesOf(input);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && IdentityOf(info) == opened.identity)
        ProbeCache::Shared().Store(opened.identity, opened.facts);
}

}  // namespace kestrum
