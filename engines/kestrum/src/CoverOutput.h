#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CoverArt.h"

namespace kestrum {

class OutputFile;

// The source's cover in one output. Added before the output's header: as an attached picture
// (a stream of one picture, written as a packet right after the header, where the MP3 and FLAC
// writers wait for it before they write the sound) or as a Matroska attachment (in the header
// itself). Where the container cannot hold it, or the picture cannot be brought into a coding
// the container takes, the output gets none and a note says why. Used on one thread.
class CoverOutput {
public:
    // Adds `cover` to `output`, before its header is written.
    void Add(CoverPicture cover, OutputFile& output, std::vector<std::string>& notes);
    // Writes the attached picture, once the header is written; nothing to do for an
    // attachment or when no cover was added. False with `error` when writing fails.
    bool Write(OutputFile& output, std::string& error);

private:
    bool AddPicture(const CoverPicture& cover, AVFormatContext* output);
    bool AddAttachment(const CoverPicture& cover, AVFormatContext* output);

    AVStream* m_stream = nullptr;  // the attached picture's stream, waiting for its packet
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace kestrum
