#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// What the choice of the output's muxer depends on.
struct MuxerRequest {
    std::string_view format;      // the job's container name; empty: by the output's extension
    std::string_view videoCodec;  // the job's video encoder as named on the line
    std::string_view audioCodec;  // the job's audio encoder as named on the line
    bool video = false;           // a video stream is to be written
    bool audio = false;           // an audio stream is to be written
};

struct MuxerChoice {
    std::string muxer;               // FFmpeg's muxer name; empty: by the output's extension
    std::vector<std::string> notes;  // a sentence for the user for every muxer put in its place
};

// FFmpeg's muxer for the job's container name, with the muxers that stand in where FFmpeg's
// first choice cannot hold the streams: a plain MP4 for a PSP file that lacks video or audio
// (the PSP flavour insists on both), then the 3GP flavour of MP4 for AMR audio or H.263 video
// (FFmpeg's MP4 writer has neither). Without a container name nothing stands in. Pure.
MuxerChoice ChooseMuxer(const MuxerRequest& request);

}  // namespace kestrum
