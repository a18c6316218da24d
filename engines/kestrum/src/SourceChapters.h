#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

struct JobOptions;

// The chapters of `input` (the first input) onto `output`, with their titles and other tags,
// on the output's time line: shifted by the input's own start, its offset and the job's start,
// and cut to the job's range. A chapter that runs into the range begins at 0, the end of one
// that runs past it is the range's end, and one wholly outside it goes. A chapter without an
// end ends where the next begins, the last where the input does. The muxers that write
// chapters write them (Matroska, MP4, MOV, 3GP, MP3, ASF, Opus); the others leave them out.
// @retval false out of memory; `error` says so
bool CopyChapters(const JobOptions& job, const AVFormatContext* input, AVFormatContext* output,
                  std::string& error);

}  // namespace kestrum
