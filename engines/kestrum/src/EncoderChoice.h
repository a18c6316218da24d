#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AmrEncoder.h"
#include "HdrMetadata.h"
#include "JobOptions.h"
#include "StreamFacts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kestrum {

// The video encoder of a run and what it is to receive; the filters deliver exactly this.
struct VideoTarget {
    const AVCodec* codec = nullptr;
    // GIF output: colours come down to a palette per frame, in PAL8.
    bool gif = false;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    // The pixels' aspect that keeps the shown, cropped picture's shape at the new size.
    AVRational sampleAspect{1, 1};
    std::int64_t bitRate = 0;  // 0: the encoder's own
    int quality = 0;           // constant quality (the bit rate is then 0); 0: none
    int speed = 0;             // a step of the encoder's speed scale; 0: the engine's default
    // The source's colour description, carried over where it is known (UNSPECIFIED: not).
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    // An HDR source's range and light, kept where the output holds 10 bits (CarryHdr); an
    // UNSPECIFIED range and empty metadata otherwise.
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    HdrMetadata hdr;
};

// The audio encoder of a run and what it is to receive.
struct AudioTarget {
    const AVCodec* codec = nullptr;  // null for AMR, which the engine codes itself
    bool amr = false;
    AmrEncoder::Band amrBand = AmrEncoder::Band::Narrow;
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int bitsPerRawSample = 0;  // the bits a lossless coder keeps of a 32-bit format; 0: all
    std::string layout;        // the channel layout's name ("stereo", "5.1(side)")
    std::int64_t bitRate = 0;  // 0: the encoder's own
};

// The video encoder for `job` inside the container `format` (its -vcodec, else the container's
// own: GIF for GIF, PNG for single pictures, else the container's default) and the nearest
// shape it takes (FitVideo) to the job's size (else the shown, cropped source's), rate (else
// the source's) and pixel format. Opens nothing. False with `error` set when there is no such
// encoder, the crop margins leave nothing of a known picture, the size is not known or is
// larger than the encoder codes (LargestPicture; the message names the limit), or the asked
// pixel format does not exist. `notes` gets a sentence for every value the encoder changed.
bool ChooseVideoTarget(const JobOptions& job, const AVOutputFormat& format,
                       const VideoSource& source, VideoTarget& target,
                       std::vector<std::string>& notes, std::string& error);

// The audio encoder for `job` inside `format` (its -acodec, else the container's default) and
// the nearest shape it takes (FitAudio) to the job's sample rate, channels and bit rate, else
// the source's (44100 Hz and two channels when the source does not say). AMR is mono 16-bit at
// its band's rate and the bit rate of its nearest mode. Opens nothing. False with `error` set
// when there is no such encoder. `notes` gets a sentence for every value that changed.
bool ChooseAudioTarget(const JobOptions& job, const AVOutputFormat& format,
                       const AudioSource& source, AudioTarget& target,
                       std::vector<std::string>& notes, std::string& error);

}  // namespace kestrum
