#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// A picture attached to a source file (an ID3 APIC frame, a FLAC PICTURE block, an MP4 "covr"
// box, a Matroska cover attachment): its coded bytes and what names it. Never a moving
// picture: it is neither decoded as the item's video nor counted as a video stream.
struct CoverPicture {
    AVCodecID codec = AV_CODEC_ID_NONE;  // NONE: a coding FFmpeg does not decode
    int width = 0;                       // 0: not known
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::string mimeType;  // as the source names it; empty: by the coding
    std::string fileName;  // a Matroska attachment's name; empty elsewhere
    std::string title;     // the picture's description
    std::string comment;   // its role ("Cover (front)"), as FFmpeg's ID3 and FLAC readers name it
};

// The cover of `input`: among its attached pictures the front cover (a picture of that role, or
// a Matroska attachment named "cover.*"), else the first. False when it has none.
bool FindCover(const AVFormatContext* input, CoverPicture& cover);

// How an output keeps a cover, by FFmpeg's muxer name: as a stream of one picture marked as
// attached (MP3, MP4, M4A, FLAC), as a file attachment (Matroska; an attached-picture stream
// would become a video track of one frame there), or not at all: the other muxers drop it
// silently (MOV, 3GP, WebM) or, worse, write it as a real video stream (ASF).
enum class CoverPlace { AttachedPicture, Attachment, Nowhere };
CoverPlace CoverPlaceOf(std::string_view muxer);

// Whether a container that keeps covers as attached pictures takes this coding unchanged: JPEG
// and PNG, which every player of those files shows. Others are converted.
bool CoverCodingKept(AVCodecID codec);

// The MIME type and the file name extension (".jpg") of a picture coding; empty when unknown.
std::string_view CoverMimeType(AVCodecID codec);
std::string_view CoverExtension(AVCodecID codec);

}  // namespace kestrum
