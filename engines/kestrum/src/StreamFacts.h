#pragma once

#include "DisplayRotation.h"
#include "HdrMetadata.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kestrum {

// What the decoder delivers of a video stream and how its pictures are shown. Zero sizes and
// NONE formats: not known before the first frame.
struct VideoSource {
    int width = 0;  // as decoded, before any turn
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational sampleAspect{0, 1};  // 0/1: not given
    AVRational rate{25, 1};         // the stream's frame rate (FrameRateOf)
    DisplayRotation rotation;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    HdrMetadata hdr;  // beside the stream (or its first picture: TakeDecodedPictureSizes)

    // The picture as it is shown: turned as the stream asks.
    int ShownWidth() const { return rotation.swapsSides ? height : width; }
    int ShownHeight() const { return rotation.swapsSides ? width : height; }
};

// What the decoder delivers of an audio stream; 0 and NONE: not known yet.
struct AudioSource {
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int bitsPerSample = 0;  // the bits the source really holds (24 in a 32-bit format); 0: as
                            // its format says
};

// True for a stream of moving pictures: video that is not cover art or another still picture
// attached to the file.
bool IsRealVideo(const AVStream* stream);

// The stream's frame rate: its average rate, else its base rate; 25 when neither is given or
// the rate is beyond 240 frames a second (a time base taken for a rate).
AVRational FrameRateOf(const AVStream* stream);

// The facts of `stream` as the opened `decoder` knows them.
VideoSource VideoSourceOf(const AVStream* stream, const AVCodecContext* decoder);
AudioSource AudioSourceOf(const AVCodecContext* decoder);

}  // namespace kestrum
