#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace kestrum {

// What the video encoder is to receive.
struct VideoShape {
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;        // asked for; NONE: the encoder's choice
    AVPixelFormat sourcePixelFormat = AV_PIX_FMT_NONE;  // what the decoder delivers
};

// The nearest shape `codec` accepts: sizes the codec fixes (H.261, H.263), dimensions rounded
// to its chroma subsampling (down where up would pass LargestPicture), tiny pictures enlarged
// to the smallest the encoder codes (SVT-AV1, x265), frame rates from its list (MPEG-1/2) or
// with a time base the codec can code, and a pixel format of its list: the one asked for, else
// 4:2:0 (for players' sake), else the source's. `notes` gets a sentence for every value that
// changed. A wish above LargestPicture is the caller's to refuse.
VideoShape FitVideo(const AVCodec* codec, VideoShape wish, std::vector<std::string>& notes);

// The largest picture an encoder codes, side by side; 0 for a side the encoder sets no bound
// on (FFmpeg's bound on any picture, PictureFitsFfmpeg, holds all the same).
struct PictureBound {
    int width = 0;
    int height = 0;
};
PictureBound LargestPicture(const AVCodec* codec);

// Whether FFmpeg holds a picture of `width` x `height` at all (about 268 million pixels at
// most): every decoded picture does, a size asked for may not.
bool PictureFitsFfmpeg(int width, int height);

// What the audio encoder is to receive.
struct AudioShape {
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    std::int64_t bitRate = 0;
    // Wished: the bits the source really holds (0: as its format says). Fitted: the bits a
    // lossless encoder keeps of its 32-bit format (24), else 0.
    int bitsPerSample = 0;
};

// The nearest shape `codec` (inside `muxer`) accepts: sample rates and channel counts of its
// lists and of the container, a sample format of its list, a bit rate of its table where it
// has one (MP2, AC-3). The lossless coders (FLAC, ALAC) keep 16 bits, or 24 when the source
// holds more than 16 (a lossy or floating-point source without a stated depth counts as 16).
// `notes` gets a sentence for every value that changed.
AudioShape FitAudio(const AVCodec* codec, const std::string& muxer, AudioShape wish,
                    std::vector<std::string>& notes);

// The channel layout to use for `channels` channels with `codec`.
AVChannelLayout ChannelLayoutFor(const AVCodec* codec, int channels);

// The layout's name as the filters read it ("mono", "stereo", "5.1(side)").
std::string ChannelLayoutName(const AVChannelLayout& layout);

}  // namespace kestrum
