#pragma once

#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

struct JobOptions;

// Whether FFmpeg's muxer `muxer` writes a container that players read several audio tracks
// of: Matroska, WebM, MP4 and QuickTime. The MP4 dialects of devices (PSP, 3GP, 3G2, the M4A
// of iPods) keep the one.
bool HoldsSeveralAudioTracks(std::string_view muxer);

// The audio streams of `input` that become audio tracks of the output, by stream index:
// `chosen` alone, or with the job's "-allaudio" and a muxer that holds several, `chosen` first
// and then every other audio stream of the file in the file's order. A stream the engine has
// no decoder for is left out of the others (the chosen one is the conversion's own concern).
// Every such decision is told in `notes`.
std::vector<int> AudioTracksToConvert(const JobOptions& job, const AVFormatContext* input,
                                      int chosen, std::string_view muxer,
                                      std::vector<std::string>& notes);

// The disposition of the output's audio track made from the `position`th of the list above:
// the first is the default track, the others are not (a player starts with the first).
int AudioTrackDisposition(std::size_t position);

}  // namespace kestrum
