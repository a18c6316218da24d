#include "EncoderFit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace kestrum {

namespace {

struct Size {
    int width;
    int height;
};

// Codecs that only code a few frame sizes.
constexpr Size kH261Sizes[] = {{176, 144}, {352, 288}};
constexpr Size kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// The frame rates MPEG-1 and MPEG-2 video can code.
constexpr AVRational kMpegRates[] = {{24000, 1001}, {24, 1},       {25, 1}, {30000, 1001}, {30, 1},
                                     {50, 1},       {60000, 1001}, {60, 1}, {0, 0}};

// MPEG audio layer 2 and AC-3 take only the bit rates of their tables (kbit/s).
constexpr int kMp2Rates[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
// Layer 2 at low sample rates has a table of its own; FitAudio uses it below 32000 Hz.
constexpr int kMp2LowRates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kAc3Rates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};

// Flash containers carry MP3 and ADPCM only at these rates.
constexpr int kFlashSampleRates[] = {44100, 22050, 11025};

// The encoders with a largest picture of their own, each refusing the next larger one (tried
// with the ffmpeg program): MPEG-4 Part 2 codes sizes in 13 bits, x264 and libvpx stop at 16384
// a side, SVT-AV1 at 16384x8704, FLV and GIF code sizes in 16 bits, FFmpeg's JPEG writer stops
// at 65500. MPEG-1 and MPEG-2 are held to 4094 by FitVideo instead; H.261 and H.263 take only
// their few sizes.
struct Largest {
    std::string_view encoder;
    PictureBound bound;
};
constexpr Largest kLargestPictures[] = {
    {"mpeg4", {8191, 8191}},      {"libx264", {16384, 16384}}, {"libvpx-vp9", {16384, 16384}},
    {"libsvtav1", {16384, 8704}}, {"flv", {65535, 65535}},     {"gif", {65535, 65535}},
    {"mjpeg", {65500, 65500}},
};

std::string SizeText(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Written as a fraction, so that 30000/1001 and 30/1 stay distinct in a note.
std::string RateText(AVRational rate)
{
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// Compares areas and ignores the shape; a tie goes to the earlier entry. Example for H.263:
// 640x480 has 307200 pixels, 98304 fewer than 704x576 but 205824 more than 352x288, so 704x576
// wins. The list must not be empty.
Size NearestSize(std::span<const Size> sizes, int width, int height)
{
    const long area = static_cast<long>(width) * height;
    return *std::min_element(sizes.begin(), sizes.end(), [area](const Size& a, const Size& b) {
        return std::labs(static_cast<long>(a.width) * a.height - area) <
               std::labs(static_cast<long>(b.width) * b.height - area);
    });
}

// `value` rounded to the nearest multiple of `multiple`, one at least; down where up would pass
// `bound` (0: none) that `value` itself keeps to.
int RoundTo(int value, int multiple, int bound)
{
    int rounded = std::max((value + multiple / 2) / multiple * multiple, multiple);
    if (bound > 0 && rounded > bound && value <= bound)
        rounded -= multiple;
    return rounded;
}

// A tie goes to the entry listed first: 104 lies midway between 96 and 112 in kMp2Rates and gives
// 96. The list must not be empty, as the result of min_element is dereferenced. Differences are
// taken in long long so that they cannot overflow an int.
template <typename T>
T Nearest(std::span<const T> values, T wish)
{
    return *std::min_element(values.begin(), values.end(), [wish](T a, T b) {
        return std::llabs(static_cast<long long>(a) - wish) <
               std::llabs(static_cast<long long>(b) - wish);
    });
}

// An asked-for format the codec takes; else 4:2:0, which every player plays; else the source's
// format; else the codec's first. Codecs that list full-range JPEG formats first (M-JPEG) get
// full-range 4:2:0.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, AVPixelFormat asked, AVPixelFormat source)
{
    // An encoder without a list says nothing about its formats, so the asked one is passed on
    // unchecked.
    if (codec->pix_fmts == nullptr)
        return asked != AV_PIX_FMT_NONE ? asked : AV_PIX_FMT_YUV420P;
    // The list ends with AV_PIX_FMT_NONE, which therefore is never found in it.
    const auto takes = [codec](AVPixelFormat format) {
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
            if (*f == format)
                return true;
        }
        return false;
    };
    // A format that is not in the list is no error here: the choice goes on as if none had been
    // asked for, and FitVideo adds the note.
    if (asked != AV_PIX_FMT_NONE && takes(asked))
        return asked;
    // The first entry alone marks a JPEG-style encoder; one that lists these formats further down
    // is treated like the rest.
    const AVPixelFormat first = codec->pix_fmts[0];
    if ((first == AV_PIX_FMT_YUVJ420P || first == AV_PIX_FMT_YUVJ422P ||
         first == AV_PIX_FMT_YUVJ444P) &&
        takes(AV_PIX_FMT_YUVJ420P))
        return AV_PIX_FMT_YUVJ420P;
    if (takes(AV_PIX_FMT_YUV420P))
        return AV_PIX_FMT_YUV420P;
    // Reached by encoders without 4:2:0, such as PNG: an RGB24 source stays RGB24, while a YUV
    // source falls through to the first entry.
    if (source != AV_PIX_FMT_NONE && takes(source))
        return source;
    return first;
}

}  // namespace

VideoShape FitVideo(const AVCodec* codec, VideoShape wish, std::vector<std::string>& notes)
{
    VideoShape shape = wish;
    const std::string_view name = codec->name;
    shape.pixelFormat = ChoosePixelFormat(codec, wish.pixelFormat, wish.sourcePixelFormat);
    if (wish.pixelFormat != AV_PIX_FMT_NONE && shape.pixelFormat != wish.pixelFormat) {
        notes.push_back(std::string("Pixel format ") + av_get_pix_fmt_name(wish.pixelFormat) +
                        " changed to " + av_get_pix_fmt_name(shape.pixelFormat) + " for the " +
                        codec->name + " encoder.");
    }

    if (name == "h261" || name == "h263") {
        const Size size = name == "h261" ? NearestSize(kH261Sizes, shape.width, shape.height)
                                         : NearestSize(kH263Sizes, shape.width, shape.height);
        shape.width = size.width;
        shape.height = size.height;
    } else if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(shape.pixelFormat)) {
        const PictureBound largest = LargestPicture(codec);
        shape.width = RoundTo(shape.width, 1 << d->log2_chroma_w, largest.width);
        shape.height = RoundTo(shape.height, 1 << d->log2_chroma_h, largest.height);
    }
    if (name == "mpeg1video" || name == "mpeg2video") {
        shape.width = std::min(shape.width, 4094);
        shape.height = std::min(shape.height, 4094);
    }
    if (name == "libsvtav1") {
        // SVT-AV1 codes pictures of at least 64x64.
        shape.width = std::max(shape.width, 64);
        shape.height = std::max(shape.height, 64);
    }
    if (name == "libx265") {
        // x265 codes pictures of at least 16x16, in blocks (CTUs) no larger than the picture's
        // shorter side. A side above about 4200 makes it level 5 or above, whose blocks are 32
        // at least: a thinner picture it refuses. So from a side above 4096 on, 32 at least.
        const int least = std::max(shape.width, shape.height) > 4096 ? 32 : 16;
        shape.width = std::max(shape.width, least);
        shape.height = std::max(shape.height, least);
    }
    if (shape.width != wish.width || shape.height != wish.height) {
        notes.push_back("Frame size " + SizeText(wish.width, wish.height) + " changed to " +
                        SizeText(shape.width, shape.height) + " for the " + codec->name +
                        " encoder.");
    }

    // FFmpeg lists unofficial MPEG rates too, which its encoder then refuses: use the
    // standard ones.
    const AVRational* rates = codec->supported_framerates;
    if (name == "mpeg1video" || name == "mpeg2video")
        rates = kMpegRates;
    if (rates != nullptr) {
        shape.rate = rates[av_find_nearest_q_idx(shape.rate, rates)];
    } else if (shape.rate.den > 65535 || shape.rate.num > 65535) {
        // Most encoders code the time base in 16 bits.
        av_reduce(&shape.rate.num, &shape.rate.den, shape.rate.num, shape.rate.den, 65535);
    }
    if (av_cmp_q(shape.rate, wish.rate) != 0) {
        notes.push_back("Frame rate " + RateText(wish.rate) + " changed to " +
                        RateText(shape.rate) + " for the " + codec->name + " encoder.");
    }
    return shape;
}

PictureBound LargestPicture(const AVCodec* codec)
{
    for (const Largest& row : kLargestPictures) {
        if (row.encoder == codec->name)
            return row.bound;
    }
    return {};
}

bool PictureFitsFfmpeg(int width, int height)
{
    // FFmpeg's own test (av_image_check_size), without the message it logs.
    return width > 0 && height > 0 &&
           (static_cast<std::int64_t>(width) + 128) * (static_cast<std::int64_t>(height) + 128) <
               INT_MAX / 8;
}

// The first listed layout with the right count wins, because an encoder may take one arrangement
// of the speakers and not FFmpeg's default for that count. The default serves when there is no
// list or no match. The caller owns the result and must release it with av_channel_layout_uninit.
AVChannelLayout ChannelLayoutFor(const AVCodec* codec, int channels)
{
    AVChannelLayout layout{};
    if (codec->ch_layouts != nullptr) {
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels != 0; ++l) {
            if (l->nb_channels == channels) {
                av_channel_layout_copy(&layout, l);
                return layout;
            }
        }
    }
    av_channel_layout_default(&layout, channels);
    return layout;
}

std::string ChannelLayoutName(const AVChannelLayout& layout)
{
    // Starts as zeros, so the text ends properly even if the call writes nothing; a name that does
    // not fit is cut.
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

AudioShape FitAudio(const AVCodec* codec, const std::string& muxer, AudioShape wish,
                    std::vector<std::string>& notes)
{
    AudioShape shape = wish;
    const std::string_view name = codec->name;

    // The list ends with 0 and may be in any order; it is copied because Nearest needs a range of
    // known length.
    if (codec->supported_samplerates != nullptr) {
        std::vector<int> rates;
        for (const int* r = codec->supported_samplerates; *r != 0; ++r)
            rates.push_back(*r);
        shape.sampleRate = Nearest<int>(rates, shape.sampleRate);
    }
    // Applied to the rate already fitted to the encoder, and for whatever codec the container
    // holds: 48000 Hz becomes 44100 Hz.
    if (muxer == "flv" || muxer == "swf")
        shape.sampleRate = Nearest<int>(kFlashSampleRates, shape.sampleRate);
    if (shape.sampleRate != wish.sampleRate) {
        notes.push_back("Sample rate " + std::to_string(wish.sampleRate) + " Hz changed to " +
                        std::to_string(shape.sampleRate) + " Hz for the " + codec->name +
                        " encoder.");
    }

    if (codec->ch_layouts != nullptr) {
        std::vector<int> counts;
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels != 0; ++l)
            counts.push_back(l->nb_channels);
        if (std::find(counts.begin(), counts.end(), shape.channels) == counts.end()) {
            // The largest count below the wish, else the smallest there is.
            std::sort(counts.begin(), counts.end());
            // With counts 1, 2 and 6 and a wish of 5, the search stops at 6 and the entry before
            // it, 2, is taken. The list must be sorted for this; layouts that share a count merely
            // repeat it.
            const auto below = std::upper_bound(counts.begin(), counts.end(), shape.channels);
            shape.channels = below == counts.begin() ? counts.front() : *(below - 1);
        }
    }
    if (shape.channels != wish.channels) {
        notes.push_back(std::to_string(wish.channels) + " audio channels changed to " +
                        std::to_string(shape.channels) + " for the " + codec->name + " encoder.");
    }

    // The source's own sample format, or its planar or packed twin, costs no conversion;
    // otherwise the encoder's first choice.
    shape.sampleFormat = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (codec->sample_fmts != nullptr && wish.sampleFormat != AV_SAMPLE_FMT_NONE) {
        // In order of preference. One of the twins equals the format itself, which does no harm. A
        // packed float source thus reaches an encoder that takes planar float without a change of
        // sample values.
        const AVSampleFormat twins[] = {wish.sampleFormat,
                                        av_get_planar_sample_fmt(wish.sampleFormat),
                                        av_get_packed_sample_fmt(wish.sampleFormat)};
        // Ends the search at the first match, so that a later twin cannot replace a better one.
        bool found = false;
        for (const AVSampleFormat twin : twins) {
            for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE && !found;
                 ++f) {
                if (*f == twin) {
                    shape.sampleFormat = *f;
                    found = true;
                }
            }
        }
    }

    // The wish held the source's depth; from here on the field means the bits the encoder keeps,
    // where 0 stands for all.
    shape.bitsPerSample = 0;
    if (name == "flac" || name == "alac") {
        // A stated depth decides alone: 16 bits carried in a 32-bit format are not deep. The
        // format is consulted just when no depth is stated, and floating point then counts as 16
        // bits.
        const bool deep =
            wish.bitsPerSample > 16 ||
            (wish.bitsPerSample == 0 &&
             (wish.sampleFormat == AV_SAMPLE_FMT_S32 || wish.sampleFormat == AV_SAMPLE_FMT_S32P ||
              wish.sampleFormat == AV_SAMPLE_FMT_S64 || wish.sampleFormat == AV_SAMPLE_FMT_S64P));
        // FLAC takes packed samples and ALAC planar ones. This replaces the twin found above,
        // which might keep more or fewer bits than the source holds.
        const AVSampleFormat wanted = name == "flac"
                                          ? (deep ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16)
                                          : (deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P);
        // If the encoder does not list the wanted format, the earlier choice stands and the depth
        // stays 0.
        for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
             ++f) {
            if (*f == wanted) {
                shape.sampleFormat = wanted;
                shape.bitsPerSample = deep ? 24 : 0;
            }
        }
    }

    // A bit rate of 0 leaves the choice to the encoder and must not be moved to a table entry.
    if (shape.bitRate > 0) {
        std::span<const int> table;
        if (name == "mp2")
            table = shape.sampleRate >= 32000 ? std::span<const int>(kMp2Rates)
                                              : std::span<const int>(kMp2LowRates);
        else if (name == "ac3")
            table = kAc3Rates;
        // Still empty for codecs without a table, whose bit rate passes unchanged.
        if (!table.empty()) {
            // The tables are in kbit/s and the shape in bit/s. Example for MP2 at 44100 Hz: 200000
            // becomes 200, whose nearest entry is 192, so 192000 is used.
            shape.bitRate = 1000LL * Nearest<int>(table, static_cast<int>(shape.bitRate / 1000));
            if (shape.bitRate != wish.bitRate) {
                notes.push_back("Audio bit rate " + std::to_string(wish.bitRate / 1000) +
                                " kbit/s changed to " + std::to_string(shape.bitRate / 1000) +
                                " kbit/s for the " + codec->name + " encoder.");
            }
        }
    }
    return shape;
}

}  // namespace kestrum
