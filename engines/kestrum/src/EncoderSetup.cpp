#include "EncoderSetup.h"

#include "EncoderFit.h"
#include "EncoderTuning.h"
#include "ErrorText.h"
#include "FfmpegHandles.h"
#include "HdrMetadata.h"

namespace kestrum {

namespace {

bool IsJpegFormat(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P;
}

// A context for `codec` with the settings every encoder gets; null when out of memory.
CodecContext NewEncoder(const AVCodec* codec, const EncoderSettings& settings)
{
    CodecContext encoder(avcodec_alloc_context3(codec));
    if (encoder) {
        encoder->thread_count = settings.threads;
        if (settings.globalHeader)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return encoder;
}

// The audio encoder's context for `target`, not opened; `bitRate` 0 leaves the bit rate to the
// encoder. Null when out of memory.
CodecContext NewAudioEncoder(const AudioTarget& target, std::int64_t bitRate,
                             const EncoderSettings& settings)
{
    CodecContext encoder = NewEncoder(target.codec, settings);
    if (!encoder)
        return encoder;
    AVCodecContext* e = encoder.get();
    e->sample_rate = target.sampleRate;
    e->ch_layout = ChannelLayoutFor(target.codec, target.channels);
    e->sample_fmt = target.sampleFormat;
    e->time_base = AVRational{1, target.sampleRate};
    if (target.bitsPerRawSample > 0)
        e->bits_per_raw_sample = target.bitsPerRawSample;
    if (bitRate > 0)
        e->bit_rate = bitRate;
    return encoder;
}

std::string RefusalText(const AVCodec* codec, int result)
{
    return std::string("The ") + codec->name + " encoder refuses these settings (" +
           AvErrorText(result) + ").";
}

}  // namespace

CodecContext OpenVideoEncoder(const VideoTarget& target, const EncoderSettings& settings,
                              std::vector<std::string>& notes, std::string& error)
{
    CodecContext encoder = NewEncoder(target.codec, settings);
    if (!encoder) {
        error = "Out of memory.";
        return nullptr;
    }
    AVCodecContext* e = encoder.get();
    e->width = target.width;
    e->height = target.height;
    e->pix_fmt = target.pixelFormat;
    e->time_base = av_inv_q(target.rate);
    e->framerate = target.rate;
    if (IsJpegFormat(target.pixelFormat))
        e->color_range = AVCOL_RANGE_JPEG;
    e->sample_aspect_ratio = target.sampleAspect;
    if (target.bitRate > 0)
        e->bit_rate = target.bitRate;
    e->color_primaries = target.colorPrimaries;
    e->color_trc = target.colorTransfer;
    e->colorspace = target.colorSpace;
    if (target.colorRange != AVCOL_RANGE_UNSPECIFIED)
        e->color_range = target.colorRange;
    auto tuning = EncoderTuning(target.codec->name, target.quality, target.speed, notes);
    AddHdrEncoderOptions(target.codec->name, target.hdr, tuning);
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : tuning)
        av_dict_set(&options, name.c_str(), value.c_str(), 0);
    const int result = avcodec_open2(e, target.codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = RefusalText(target.codec, result);
        return nullptr;
    }
    return encoder;
}

CodecContext OpenAudioEncoder(const AudioTarget& target, const EncoderSettings& settings,
                              std::vector<std::string>& notes, std::string& error)
{
    CodecContext encoder = NewAudioEncoder(target, target.bitRate, settings);
    if (!encoder) {
        error = "Out of memory.";
        return nullptr;
    }
    int result = avcodec_open2(encoder.get(), target.codec, nullptr);
    if (result < 0 && encoder->bit_rate > 0) {
        // The bit rate the refusing context held, asked for or the codec's default.
        const std::int64_t refused = encoder->bit_rate;
        encoder = NewAudioEncoder(target, 0, settings);
        if (!encoder) {
            error = "Out of memory.";
            return nullptr;
        }
        result = avcodec_open2(encoder.get(), target.codec, nullptr);
        if (result >= 0) {
            notes.push_back("The " + std::string(target.codec->name) + " encoder does not take " +
                            std::to_string(refused / 1000) + " kbit/s here; it chose " +
                            std::to_string(encoder->bit_rate / 1000) + " kbit/s.");
        }
    }
    if (result < 0) {
        error = RefusalText(target.codec, result);
        return nullptr;
    }
    return encoder;
}

}  // namespace kestrum
