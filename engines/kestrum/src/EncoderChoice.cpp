#include "EncoderChoice.h"

#include <algorithm>
#include <string_view>

#include "EncoderFit.h"
#include "FitInside.h"
#include "NameMap.h"
#include "ToneMap.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace kestrum {

namespace {

// The encoder a container gets when the job names none.
std::string ContainerEncoder(AVCodecID id)
{
    // FFmpeg finds no encoder for AV_CODEC_ID_NONE, the default of a container without this kind
    // of stream. The name is then empty and goes on to TranslateEncoder like any other.
    const AVCodec* codec = avcodec_find_encoder(id);
    return codec != nullptr ? codec->name : std::string();
}

// The pixels' aspect that keeps the picture's shape: the source's pixels (turned with the
// picture) spread over the cropped picture, taken to the target's size.
AVRational KeptAspect(const JobOptions& job, const VideoSource& source, int width, int height)
{
    AVRational sar = source.sampleAspect.num > 0 ? source.sampleAspect : AVRational{1, 1};
    if (source.rotation.swapsSides)
        sar = av_inv_q(sar);
    const int croppedWidth = std::max(1, source.ShownWidth() - job.cropLeft - job.cropRight);
    const int croppedHeight = std::max(1, source.ShownHeight() - job.cropTop - job.cropBottom);
    AVRational aspect{1, 1};
    av_reduce(&aspect.num, &aspect.den, static_cast<std::int64_t>(sar.num) * croppedWidth * height,
              static_cast<std::int64_t>(sar.den) * croppedHeight * width, 65535);
    return aspect;
}

// Grey formats, with or without alpha, have fewer than three components and do not count; neither
// does an unknown format, which has no descriptor.
bool IsYuv(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d != nullptr && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0 &&
           d->nb_components >= 3;
}

// The source's colour description, as far as it says anything: primaries and transfer as
// they are (the filters do not change them), the matrix only from YUV to YUV (a picture
// turned from RGB gets the scaler's own matrix, which is the default).
// A tone-mapped source comes out as BT.709 SDR in the range of its pixel format, and is
// tagged so.
void CarryColours(const VideoSource& source, VideoTarget& target)
{
    if (NeedsToneMap(source, target.pixelFormat)) {
        target.colorPrimaries = AVCOL_PRI_BT709;
        target.colorTransfer = AVCOL_TRC_BT709;
        if (IsYuv(target.pixelFormat))
            target.colorSpace = AVCOL_SPC_BT709;
        target.colorRange =
            ToneMapsToFullRange(target.pixelFormat) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        return;
    }
    target.colorPrimaries = source.colorPrimaries;
    target.colorTransfer = source.colorTransfer;
    if (IsYuv(source.pixelFormat) && IsYuv(target.pixelFormat))
        target.colorSpace = source.colorSpace;
}

// An HDR source coded again in 10 bits or more keeps its signal range and the light of its
// mastering display and content, which the encoders and containers write only when given them.
// An output of fewer bits is tone mapped to SDR (CarryColours), so the light of the source
// does not describe it.
void CarryHdr(const VideoSource& source, VideoTarget& target)
{
    if (!IsHdrTransfer(source.colorTransfer) || !HoldsTenBits(target.pixelFormat))
        return;
    target.colorRange = source.colorRange;
    target.hdr = source.hdr;
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Why `codec` cannot take a `width` x `height` picture, in the user's terms: what is too large
// (the source's picture, cropped or not, or the frame size asked for) and the largest it codes.
// Empty when it fits.
std::string SizeRefusal(const AVCodec* codec, int width, int height, int shownWidth,
                        int shownHeight, int croppedWidth, int croppedHeight)
{
    const std::string size = SizeText(width, height);
    const std::string subject = width == shownWidth && height == shownHeight ? "The picture is "
                                : width == croppedWidth && height == croppedHeight
                                    ? "The cropped picture is "
                                    : "The frame size asked for is ";
    if (!PictureFitsFfmpeg(width, height))
        return subject + size + ", more than a picture can hold (about 268 million pixels).";
    const PictureBound largest = LargestPicture(codec);
    if ((largest.width > 0 && width > largest.width) ||
        (largest.height > 0 && height > largest.height)) {
        return subject + size + "; the " + codec->name + " encoder takes pictures of at most " +
               SizeText(largest.width, largest.height) +
               ". Choose a smaller frame size or another video codec.";
    }
    return {};
}

}  // namespace

bool ChooseVideoTarget(const JobOptions& job, const AVOutputFormat& format,
                       const VideoSource& source, VideoTarget& target,
                       std::vector<std::string>& notes, std::string& error)
{
    const std::string_view muxer = format.name;
    target = VideoTarget{};
    target.gif = muxer == "gif";
    std::string name = job.videoCodec;
    if (name.empty()) {
        if (target.gif)
            name = "gif";
        else if (muxer == "image2")
            name = "png";  // a picture the program's image reader takes
        else
            name = ContainerEncoder(format.video_codec);
    }
    const EncoderName encoder = TranslateEncoder(name);
    if (encoder.kind == EncoderName::Kind::Missing) {
        error = encoder.message;
        return false;
    }
    target.codec = encoder.kind == EncoderName::Kind::Ffmpeg
                       ? avcodec_find_encoder_by_name(encoder.name.c_str())
                       : nullptr;
    if (target.codec == nullptr || target.codec->type != AVMEDIA_TYPE_VIDEO) {
        error = "There is no video encoder \"" + name + "\".";
        return false;
    }
    target.gif = target.gif || target.codec->id == AV_CODEC_ID_GIF;

    // Margins and sizes refer to the picture as it is shown, turned as the source asks.
    const int shownWidth = source.ShownWidth();
    const int shownHeight = source.ShownHeight();
    const int croppedWidth = shownWidth - job.cropLeft - job.cropRight;
    const int croppedHeight = shownHeight - job.cropTop - job.cropBottom;
    // A picture smaller than 2x2 is fine in itself (the encoder's fit enlarges it): only margins
    // can leave nothing of it.
    const bool cropped =
        job.cropLeft > 0 || job.cropTop > 0 || job.cropRight > 0 || job.cropBottom > 0;
    if (cropped && shownWidth > 0 && (croppedWidth < 2 || croppedHeight < 2)) {
        error = "The crop margins leave nothing of the " + std::to_string(shownWidth) + "x" +
                std::to_string(shownHeight) + " picture.";
        return false;
    }
    VideoShape wish;
    wish.width = job.width > 0 ? job.width : croppedWidth;
    wish.height = job.height > 0 ? job.height : croppedHeight;
    if (job.fitInside && job.width > 0 && job.height > 0) {
        // The size asked for bounds the (cropped) picture as it is shown.
        AVRational sar = source.sampleAspect;
        if (source.rotation.swapsSides && sar.num > 0 && sar.den > 0)
            sar = av_inv_q(sar);
        const PictureBox box =
            FitInsideBound(croppedWidth, croppedHeight, sar, job.width, job.height);
        wish.width = box.width;
        wish.height = box.height;
    }
    if (wish.width <= 0 || wish.height <= 0) {
        error = "The size of the input's picture is not known.";
        return false;
    }
    error = SizeRefusal(target.codec, wish.width, wish.height, shownWidth, shownHeight,
                        croppedWidth, croppedHeight);
    if (!error.empty())
        return false;
    wish.rate =
        job.rateNum > 0 && job.rateDen > 0 ? AVRational{job.rateNum, job.rateDen} : source.rate;
    wish.sourcePixelFormat = source.pixelFormat;
    if (job.bitDepth == 10 && job.pixelFormat.empty())
        wish.pixelFormat = AV_PIX_FMT_YUV420P10LE;  // FitVideo says so when the encoder cannot
    if (!job.pixelFormat.empty()) {
        wish.pixelFormat = av_get_pix_fmt(job.pixelFormat.c_str());
        if (wish.pixelFormat == AV_PIX_FMT_NONE && !target.gif) {
            error = "The pixel format \"" + job.pixelFormat + "\" is not known.";
            return false;
        }
    }
    if (target.gif) {
        // Colours come down to a palette per frame, computed from the frame itself.
        target.width = wish.width;
        target.height = wish.height;
        target.rate = wish.rate;
        target.pixelFormat = AV_PIX_FMT_PAL8;
    } else {
        const VideoShape shape = FitVideo(target.codec, wish, notes);
        target.width = shape.width;
        target.height = shape.height;
        target.rate = shape.rate;
        target.pixelFormat = shape.pixelFormat;
        // Constant quality replaces the bit rate.
        target.quality = job.quality;
        target.bitRate = job.quality > 0 ? 0 : job.videoBitRate;
        target.speed = job.speed;
        CarryColours(source, target);
        CarryHdr(source, target);
    }
    // A picture fitted inside a bound has square pixels; its sides only round its shape.
    target.sampleAspect = job.fitInside && job.width > 0 && job.height > 0
                              ? AVRational{1, 1}
                              : KeptAspect(job, source, target.width, target.height);
    return true;
}

bool ChooseAudioTarget(const JobOptions& job, const AVOutputFormat& format,
                       const AudioSource& source, AudioTarget& target,
                       std::vector<std::string>& notes, std::string& error)
{
    target = AudioTarget{};
    std::string name = job.audioCodec;
    if (name.empty())
        name = ContainerEncoder(format.audio_codec);
    const EncoderName encoder = TranslateEncoder(name);
    const int sourceRate = source.sampleRate > 0 ? source.sampleRate : 44100;
    const int sourceChannels = source.channels > 0 ? source.channels : 2;
    // Opus is coded at 48 kHz unless the job names a rate: its other rates only narrow the band.
    const int wishSampleRate = job.sampleRate > 0          ? job.sampleRate
                               : encoder.name == "libopus" ? 48000
                                                           : sourceRate;
    const int wishChannels = job.channels > 0 ? job.channels : sourceChannels;

    // Empty until one of the branches fills it, so the early returns have nothing to free.
    AVChannelLayout layout{};
    if (encoder.kind == EncoderName::Kind::AmrNarrow ||
        encoder.kind == EncoderName::Kind::AmrWide) {
        target.amr = true;
        target.amrBand = encoder.kind == EncoderName::Kind::AmrNarrow ? AmrEncoder::Band::Narrow
                                                                      : AmrEncoder::Band::Wide;
        // Without a bit rate in the job, 12200 bit/s is the wish from which the mode is found.
        const int wishRate = job.audioBitRate > 0 ? static_cast<int>(job.audioBitRate) : 12200;
        target.sampleRate = AmrEncoder::BandSampleRate(target.amrBand);
        target.channels = 1;
        target.sampleFormat = AV_SAMPLE_FMT_S16;
        target.bitRate = AmrEncoder::ModeBitRate(target.amrBand, wishRate);
        // The wishes include values taken from the source, so a stereo source brings the note even
        // when the job asked for nothing.
        if (wishSampleRate != target.sampleRate || wishChannels != 1 ||
            wishRate != target.bitRate) {
            notes.push_back("AMR audio is coded as mono at " + std::to_string(target.sampleRate) +
                            " Hz and " + std::to_string(target.bitRate) + " bit/s.");
        }
        av_channel_layout_default(&layout, 1);
    } else if (encoder.kind == EncoderName::Kind::Missing) {
        error = encoder.message;
        return false;
    } else {
        target.codec = avcodec_find_encoder_by_name(encoder.name.c_str());
        if (target.codec == nullptr || target.codec->type != AVMEDIA_TYPE_AUDIO) {
            error = "There is no audio encoder \"" + name + "\".";
            return false;
        }
        AudioShape wish;
        wish.sampleRate = wishSampleRate;
        wish.channels = wishChannels;
        wish.sampleFormat = source.sampleFormat;
        wish.bitsPerSample = source.bitsPerSample;
        wish.bitRate = job.audioBitRate;
        const AudioShape shape = FitAudio(target.codec, format.name, wish, notes);
        target.sampleRate = shape.sampleRate;
        target.channels = shape.channels;
        target.sampleFormat = shape.sampleFormat;
        target.bitRate = shape.bitRate;
        target.bitsPerRawSample = shape.bitsPerSample;
        // Looked up for the fitted channel count, since the encoder may not take the wished one.
        layout = ChannelLayoutFor(target.codec, target.channels);
    }
    // The target keeps the layout as text, which it owns; the layout itself may hold allocated
    // memory and is released after it has been described.
    target.layout = ChannelLayoutName(layout);
    av_channel_layout_uninit(&layout);
    return true;
}

}  // namespace kestrum
