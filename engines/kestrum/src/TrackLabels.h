#pragma once

#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// The spelling of the ISO 639-2 language `code` that QuickTime files keep: FFmpeg's MOV writer
// knows the old Macintosh language table, which has some languages under their bibliographic
// code ("ger") and others under their terminology code ("fra"), and writes any other spelling
// as "und". `code` itself when it is not one of the twin spellings.
std::string_view QuickTimeLanguage(std::string_view code);

// Puts each stream's language and title of `output` (copied from the source) in the form its
// muxer keeps, so that a track loses neither: a QuickTime file gets the language's spelling of
// QuickTimeLanguage, and the MP4 family, which FFmpeg writes no track title for, gets the title
// as the track's handler name, which players show as the track's name.
void FitTrackLabels(AVFormatContext* output);

}  // namespace kestrum
