#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// Packets read at most while looking for each video stream's first picture.
inline constexpr int kPictureSizePackets = 256;

// Sets the size of each real video stream of `input` to that of its first decoded picture
// where the container's header says otherwise. A header may claim any size (a broken or crafted
// file says 65535 wide of a picture 256 wide, and FFmpeg takes the claim as long as no parser
// corrects it), while the pictures are what is scaled, cropped and encoded: sizing the output by
// the claim would scale every picture up to it, at the cost of gigabytes. A stream none of whose
// first packets decodes keeps the header's size.
//
// Reads `input` on from where it stands, within its interrupt callback's bounds: use it on an
// input read no further (the probe), or on a second opening of the file whose sizes are then
// copied over (CopyPictureSizes).
void TakeDecodedPictureSizes(AVFormatContext* input);

// Copies the video streams' sizes of `measured` (a second opening of the same file) into
// `input`; does nothing when the two do not hold the same streams.
void CopyPictureSizes(const AVFormatContext* measured, AVFormatContext* input);

}  // namespace kestrum
