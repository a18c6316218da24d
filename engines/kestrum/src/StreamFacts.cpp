/*
 * Gathers what a stream and its decoder say into plain structs. Sizes, formats and colours come
 * from the decoder, while frame rate, rotation and HDR light come from the stream. FrameRateOf
 * settles on a usable rate, so a VideoSource made here has no zero rate.
 */
#include "StreamFacts.h"

namespace kestrum {

bool IsRealVideo(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
}

AVRational FrameRateOf(const AVStream* stream)
{
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    // A base rate of 90000/1 is over the limit and becomes 25/1, while exactly 240 stays.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240)
        rate = AVRational{25, 1};
    return rate;
}

VideoSource VideoSourceOf(const AVStream* stream, const AVCodecContext* decoder)
{
    VideoSource source;
    source.width = decoder->width;
    source.height = decoder->height;
    source.pixelFormat = decoder->pix_fmt;
    source.sampleAspect = decoder->sample_aspect_ratio;
    source.rate = FrameRateOf(stream);
    source.rotation = RotationOfStream(stream);
    source.colorPrimaries = decoder->color_primaries;
    source.colorTransfer = decoder->color_trc;
    source.colorSpace = decoder->colorspace;
    source.colorRange = decoder->color_range;
    source.hdr = HdrMetadataOfStream(stream);
    return source;
}

AudioSource AudioSourceOf(const AVCodecContext* decoder)
{
    AudioSource source;
    source.sampleRate = decoder->sample_rate;
    source.channels = decoder->ch_layout.nb_channels;
    source.sampleFormat = decoder->sample_fmt;
    source.bitsPerSample = decoder->bits_per_raw_sample;
    return source;
}

}  // namespace kestrum
