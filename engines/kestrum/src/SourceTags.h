#pragma once

#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

struct JobOptions;

// True for a tag that describes how the source was made rather than what it holds: the
// encoder that wrote it, its length and the statistics Matroska writers keep of each stream
// (with or without a language suffix: "BPS-eng"), the brands of an MP4 container, the delay and
// padding of its old encoding, and the turn its pixels had (the output's are turned already).
// Such a tag would be wrong on the converted output, so none is copied.
bool IsSourceOnlyTag(std::string_view key);

// IsSourceOnlyTag, and of the global tags also those of the source file itself: when it was made
// ("creation_time") and the program that made it.
bool IsSourceOnlyGlobalTag(std::string_view key);

// The source stream's tags (language, title, handler, ...) onto the stream made from it, but
// the ones IsSourceOnlyTag names; nothing when the job keeps no source tags.
void CopyStreamTags(const JobOptions& job, const AVStream* source, AVStream* target);

// The output's global tags: the tags of `first` (the first input, never a replacement audio)
// unless the job keeps no source tags, then the job's own on top, each replacing that tag
// only; one given empty removes the tag. The muxer writes in its own form what its container
// can hold and drops the rest.
void SetGlobalTags(const JobOptions& job, const AVFormatContext* first, AVFormatContext* output);

}  // namespace kestrum
