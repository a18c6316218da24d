/*
 * Decodes a cover with FFmpeg, either to learn its size or to code it anew as PNG or JPEG. Both
 * entry points begin with DecodeCover; RecodeCover then passes the frame through Converted and
 * into an encoder for a single picture. No state outlives a call. On failure, `error` receives a
 * lower-case clause without a full stop, because CoverOutput::Add sets it inside a sentence of its
 * own.
 */
#include "CoverRecode.h"

#include <cstring>

#include "ErrorText.h"
#include "FfmpegHandles.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kestrum {

namespace {

struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// The one picture of `picture`'s bytes.
bool DecodeCover(const CoverPicture& picture, Frame& frame, std::string& error)
{
    // A cover with AV_CODEC_ID_NONE, such as an attachment whose MIME type is not in kCodings,
    // ends here.
    const AVCodec* codec = avcodec_find_decoder(picture.codec);
    if (codec == nullptr) {
        error = "its coding is not known";
        return false;
    }
    CodecContext decoder(avcodec_alloc_context3(codec));
    Packet packet = MakePacket();
    frame = MakeFrame();
    // The bytes are copied into a packet of their own because av_new_packet adds the zeroed
    // padding that decoders may read past the end.
    if (!decoder || !packet || !frame ||
        av_new_packet(packet.get(), static_cast<int>(picture.bytes.size())) < 0) {
        error = "out of memory";
        return false;
    }
    std::memcpy(packet->data, picture.bytes.data(), picture.bytes.size());
    packet->flags |= AV_PKT_FLAG_KEY;
    decoder->thread_count = 1;
    int result = avcodec_open2(decoder.get(), codec, nullptr);
    if (result >= 0)
        result = avcodec_send_packet(decoder.get(), packet.get());
    // The null packet starts draining, so a decoder that holds its frame back for more input gives
    // it out now.
    if (result >= 0)
        result = avcodec_send_packet(decoder.get(), nullptr);
    // AVERROR_EOF from a send only means that no more input is taken; a picture may still be
    // waiting to be received.
    if (result >= 0 || result == AVERROR_EOF)
        result = avcodec_receive_frame(decoder.get(), frame.get());
    // A frame without a size counts as a failure too, and then the message carries no FFmpeg error
    // text.
    if (result < 0 || frame->width <= 0 || frame->height <= 0) {
        error = std::string("the ") + codec->name + " picture does not decode" +
                (result < 0 ? " (" + AvErrorText(result) + ")" : "");
        return false;
    }
    return true;
}

// `frame` in `format`, at its size (full-range YUV for JPEG).
Frame Converted(const AVFrame* frame, AVPixelFormat format, std::string& error)
{
    Frame out = MakeFrame();
    // Source and destination sizes are equal, so only the pixel format changes.
    std::unique_ptr<SwsContext, ScaleFree> scale(sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, format, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!out || !scale) {
        error = "its pixels cannot be converted";
        return nullptr;
    }
    out->width = frame->width;
    out->height = frame->height;
    out->format = format;
    if (format == AV_PIX_FMT_YUV420P) {
        out->color_range = AVCOL_RANGE_JPEG;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // Must precede the scaling. The source range follows the frame, the output range is full
        // (1), and 1 << 16 is 1.0 in 16.16 fixed point, leaving contrast and saturation as they
        // are.
        sws_setColorspaceDetails(scale.get(), coefficients,
                                 frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
    }
    // av_frame_get_buffer sizes the planes from the width, height and format set above.
    if (av_frame_get_buffer(out.get(), 0) < 0 ||
        sws_scale_frame(scale.get(), out.get(), frame) < 0) {
        error = "its pixels cannot be converted";
        return nullptr;
    }
    return out;
}

}  // namespace

// Decodes the whole picture just for its dimensions. The coded bytes stay as they are, and on
// failure `picture` is unchanged.
bool MeasureCover(CoverPicture& picture, std::string& error)
{
    Frame frame;
    if (!DecodeCover(picture, frame, error))
        return false;
    picture.width = frame->width;
    picture.height = frame->height;
    return true;
}

bool RecodeCover(const CoverPicture& picture, CoverPicture& recoded, std::string& error)
{
    Frame decoded;
    if (!DecodeCover(picture, decoded, error))
        return false;
    const AVPixFmtDescriptor* pixels =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(decoded->format));
    // Palette formats count as transparent because their entries can carry alpha.
    const bool transparent =
        pixels != nullptr && (pixels->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)) != 0;
    const AVCodecDescriptor* coding = avcodec_descriptor_get(picture.codec);
    const bool lossless = coding != nullptr && (coding->props & AV_CODEC_PROP_LOSSY) == 0;
    // PNG keeps alpha and avoids adding loss to a lossless source; the rest becomes JPEG. A 24-bit
    // BMP is opaque but lossless, so it becomes PNG in RGB24, while a paletted picture becomes PNG
    // in RGBA.
    const AVCodecID target = transparent || lossless ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
    const AVPixelFormat format = target == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUV420P
                                 : transparent               ? AV_PIX_FMT_RGBA
                                                             : AV_PIX_FMT_RGB24;

    Frame frame = Converted(decoded.get(), format, error);
    if (!frame)
        return false;
    const AVCodec* codec = avcodec_find_encoder(target);
    // A missing encoder leaves the context null, so the check below covers that case as well.
    CodecContext encoder(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    Packet packet = MakePacket();
    if (!encoder || !packet) {
        error = "no picture encoder is available";
        return false;
    }
    encoder->width = frame->width;
    encoder->height = frame->height;
    encoder->pix_fmt = format;
    // Video encoders refuse to open without a time base; for one picture its value has no further
    // effect.
    encoder->time_base = AVRational{1, 1};
    encoder->thread_count = 1;
    if (target == AV_CODEC_ID_MJPEG) {
        // A fixed, fine quantiser: the picture is looked at, not streamed.
        encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        // Quality is given in lambda units, hence the factor: quantiser 2 becomes 118 * 2 = 236.
        // The frame carries the same value for the encoder to use.
        encoder->global_quality = FF_QP2LAMBDA * 2;
        frame->quality = encoder->global_quality;
    }
    frame->pts = 0;
    int result = avcodec_open2(encoder.get(), codec, nullptr);
    if (result >= 0)
        result = avcodec_send_frame(encoder.get(), frame.get());
    // Drains the encoder, as with the decoder above.
    if (result >= 0)
        result = avcodec_send_frame(encoder.get(), nullptr);
    if (result >= 0 || result == AVERROR_EOF)
        result = avcodec_receive_packet(encoder.get(), packet.get());
    if (result < 0) {
        error = std::string("the ") + codec->name + " encoder failed (" + AvErrorText(result) + ")";
        return false;
    }
    // `recoded` is first touched here, after every step that can report an error, so a failed call
    // leaves it as it was.
    recoded = CoverPicture{};
    recoded.codec = target;
    recoded.width = frame->width;
    recoded.height = frame->height;
    recoded.bytes.assign(packet->data, packet->data + packet->size);
    recoded.mimeType = CoverMimeType(target);
    if (!picture.fileName.empty()) {
        const std::size_t dot = picture.fileName.rfind('.');
        // "front.bmp" becomes "front.png". Without a dot, rfind gives npos and substr keeps the
        // whole name, so "front" also becomes "front.png".
        recoded.fileName = picture.fileName.substr(0, dot) + std::string(CoverExtension(target));
    }
    recoded.title = picture.title;
    // The comment holds the picture's role; if it were lost, CoverOutput would label the picture a
    // front cover.
    recoded.comment = picture.comment;
    return true;
}

}  // namespace kestrum
