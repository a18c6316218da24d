#include "EncoderSetup.h"

#include <algorithm>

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

// The options and flags that run `e` as pass `settings.pass` of two; false when the
// statistics file's path cannot be given to x265 as a parameter.
bool SetPass(AVCodecContext* e, const EncoderSettings& settings,
             std::vector<std::pair<std::string, std::string>>& tuning)
{
    const TwoPass kind = TwoPassOf(e->codec->name);
    if (settings.pass == 0 || kind == TwoPass::None)
        return true;
    if (kind == TwoPass::X265Params) {
        // x265's parameter text splits at ':' and '=': a path holding one would be read as
        // further parameters, so such a path is refused, never passed on.
        if (settings.statsPath.find_first_of(":=,") != std::string::npos)
            return false;
        const std::string pass =
            "pass=" + std::to_string(settings.pass) + ":stats=" + settings.statsPath;
        auto it = std::find_if(tuning.begin(), tuning.end(),
                               [](const auto& option) { return option.first == "x265-params"; });
        if (it == tuning.end())
            tuning.emplace_back("x265-params", pass);
        else
            it->second += ":" + pass;
        return true;
    }
    e->flags |= settings.pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
    if (kind == TwoPass::X264File)
        tuning.emplace_back("stats", settings.statsPath);
    else if (settings.pass == 2)
        e->stats_in = const_cast<char*>(settings.statsIn);
    return true;
}

}  // namespace

TwoPass TwoPassOf(std::string_view encoder)
{
    if (encoder == "libx264")
        return TwoPass::X264File;
    if (encoder == "libx265")
        return TwoPass::X265Params;
    // The encoders whose second pass reads what the first gave out through stats_out.
    constexpr std::string_view kFlagged[] = {"libvpx-vp9", "libvpx", "mpeg4",   "mpeg1video",
                                             "mpeg2video", "wmv1",   "wmv2",    "flv",
                                             "h263",       "h263p",  "msmpeg4", "msmpeg4v2"};
    for (std::string_view name : kFlagged) {
        if (encoder == name)
            return TwoPass::CodecFlags;
    }
    return TwoPass::None;
}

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
    if (!SetPass(e, settings, tuning)) {
        error = "The statistics file \"" + settings.statsPath +
                "\" cannot be named to the x265 encoder.";
        return nullptr;
    }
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
