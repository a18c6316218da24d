#pragma once

#include <deque>
#include <vector>

#include <string>

#include "FfmpegHandles.h"
#include "MediaFile.h"
#include "ProbeCache.h"

namespace kestrum {

// Packets read at most while looking for each video stream's first picture.
inline constexpr int kPictureSizePackets = 256;

// Sets the size of each real video stream of `input` to that of its first decoded picture
// where the container's header says otherwise. A header may claim any size (a broken or crafted
// file says 65535 wide of a picture 256 wide, and FFmpeg takes the claim as long as no parser
// corrects it), while the pictures are what is scaled, cropped and encoded: sizing the output by
// the claim would scale every picture up to it, at the cost of gigabytes. A stream none of whose
// first packets decodes keeps the header's size. The HDR light the first picture tells
// (HdrMetadataOfFrame) goes beside a stream that does not carry it yet, for the encoders.
//
// Reads `input` on from where it stands, within its interrupt callback's bounds. The packets it
// read are handed to `kept` in their order when it is given (a conversion feeds them to its
// pipelines before it reads on, so that the file is opened and read once), else dropped.
void TakeDecodedPictureSizes(AVFormatContext* input, std::deque<Packet>* kept = nullptr);

// The sizes of `input`'s streams as they stand (after TakeDecodedPictureSizes), per stream.
std::vector<PictureFacts> PictureSizesOf(const AVFormatContext* input);

// Gives `input`'s video streams the sizes (and HDR light) measured on an earlier opening of the
// same file.
// False, changing nothing, when the streams are not those measured (another count or coding).
bool ApplyPictureSizes(const std::vector<PictureFacts>& sizes, AVFormatContext* input);

// The pictures' sizes for `input`, just opened from `path` (`opened` as OpenMediaFile gave it):
// those an earlier opening of the unchanged file measured, else measured now (and kept in the
// cache while the file is unchanged). `kept` as for TakeDecodedPictureSizes.
void MeasurePictureSizes(const std::string& path, AVFormatContext* input, OpenedFile& opened,
                         std::deque<Packet>* kept = nullptr);

}  // namespace kestrum
