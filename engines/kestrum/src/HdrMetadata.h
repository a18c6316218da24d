#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace kestrum {

// What an HDR picture says of its light beyond its colour description: the colour volume of
// the display it was mastered on (SMPTE ST 2086) and the content's light levels (MaxCLL and
// MaxFALL, CTA-861.3), as FFmpeg carries them beside streams and frames.
struct HdrMetadata {
    std::optional<AVMasteringDisplayMetadata> mastering;
    std::optional<AVContentLightMetadata> lightLevel;

    bool Empty() const { return !mastering && !lightLevel; }
};

// True for the transfers of HDR pictures: PQ (SMPTE ST 2084) and HLG (ARIB STD-B67).
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);

// True when `format` holds at least 10 bits per component.
bool HoldsTenBits(AVPixelFormat format);

// The metadata beside `stream` (its side data, as the container gave it) and that of one
// decoded `frame` (from the coding's own messages, as an HEVC or AV1 decoder exports them).
// Side data too small for its kind, a mastering display that sets neither its primaries nor
// its luminance or holds a value that is no number (a zero denominator, a negative value), and
// light levels both 0 (unknown) count as absent.
HdrMetadata HdrMetadataOfStream(const AVStream* stream);
HdrMetadata HdrMetadataOfFrame(const AVFrame* frame);

// Puts on `stream` the parts of `metadata` it does not carry yet, as the side data the
// Matroska and MP4 muxers write into the container. False when out of memory.
bool AddHdrMetadata(AVStream* stream, const HdrMetadata& metadata);

// The values in the forms the encoders read from their parameter strings. x265:
// "G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)" in units of 0.00002 (chromaticity) and 0.0001 cd/m2,
// and "MaxCLL,MaxFALL". SVT-AV1: the same shape in plain decimals (cd/m2 for luminance).
// Empty when the value cannot be written: a mastering display lacking its primaries or its
// luminance, a value out of range, light levels both 0 (unknown).
std::string X265MasterDisplay(const AVMasteringDisplayMetadata& mastering);
std::string SvtAv1MasteringDisplay(const AVMasteringDisplayMetadata& mastering);
std::string ContentLightText(const AVContentLightMetadata& lightLevel);

// Adds `metadata` to the private options of `encoder` that are to open it: libx265 and
// libsvtav1 write it into the coded stream only when their parameter strings ("x265-params",
// "svtav1-params") carry it, and never take it from the frames. The parameters join a
// parameter string already among `options`. Other encoders get nothing: their codings have no
// place for it, or FFmpeg's wrapper does not pass it.
void AddHdrEncoderOptions(std::string_view encoder, const HdrMetadata& metadata,
                          std::vector<std::pair<std::string, std::string>>& options);

}  // namespace kestrum
