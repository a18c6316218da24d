#pragma once

#include <string>
#include <vector>

namespace pellumar::test {

// The corrupt-media corpus: a real clip of each container users bring, made by the ffmpeg
// program, and files derived from it by the corruptions the engines must survive: cut at
// several points, bytes flipped (with fixed seeds, so a failure repeats), absurd values written
// into the container's header fields, and a real header followed by noise.

// The containers of the corpus, in table order ("MP4", "MOV", ..., "Ogg").
std::vector<std::string> CorpusContainers();

// Whether the container's clip carries only sound.
bool CorpusIsAudioOnly(const std::string& container);

// One file of the corpus.
struct CorruptFile {
    std::string container;   // "MKV"
    std::string corruption;  // "cut in the header", "PixelWidth 65535"
    std::string path;
};

// Makes the clean clip of `container` in `folder` ("clean.<ext>"), then every corrupt file
// derived from it, each under a name of its own in the same folder. The clean clip comes first
// in the list (corruption "none").
// @return the files; empty with `error` set when the clip cannot be made or a header field of
//         the table is not where the table says (the corpus would no longer test that field)
std::vector<CorruptFile> MakeCorruptCorpus(const std::string& container, const std::string& folder,
                                           std::string& error);

}  // namespace pellumar::test
