#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OutputTarget.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// The output of one run. The muxer writes to a hidden part file (PartFile.h) created exclusively
// in the target's folder and locked for the output's whole life; creating it first sweeps the
// folder of part files that killed runs left behind. Only Commit puts it in the target's place,
// replacing no file but the one the run was allowed to replace. Destroying an uncommitted output
// removes the part file, so a failed or cancelled run leaves nothing behind and an existing
// target untouched. The part file is removed through the folder it was made in, held open from
// the start: it goes also when the folder has been renamed or has had a read-only view laid
// over its path meanwhile, and only while that folder entry is still the part file itself.
class OutputFile {
public:
    // `muxer` is FFmpeg's muxer name, or empty to choose by the target's extension.
    static std::unique_ptr<OutputFile> Create(const std::string& target, const std::string& muxer,
                                              std::string& error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVFormatContext* Context() const { return m_context; }
    std::string MuxerName() const { return m_context->oformat->name; }
    const std::string& Target() const { return m_target; }

    // Opens the temporary file and writes the container header.
    bool Begin(AVDictionary** muxerOptions, std::string& error);
    // Interleaves and writes one packet (timestamps already in the stream's time base).
    int Write(AVPacket* packet);
    // Bytes written so far (0 for muxers that write their own files).
    std::int64_t Size() const;
    // Writes the trailer and closes the temporary file.
    bool End(std::string& error);
    // Moves the finished part file into the target's place. Replaces the file at the target
    // only when it is still the one `approved` names, and only after the part file has reached
    // the disk (when it cannot, the commit fails and the file is kept); with nothing approved,
    // or when another file has taken the target's place meanwhile, that file is kept and the
    // commit fails with a message naming it.
    bool Commit(const TargetState& approved, std::string& error);

private:
    OutputFile() = default;
    // The message for a write or move that failed, naming the target, when the target's folder
    // is no longer at its path; empty while it is.
    std::string FolderGoneText() const;
    void RemovePartFile() const;

    AVFormatContext* m_context = nullptr;
    std::string m_target;
    std::string m_temporary;
    std::string m_partName;  // m_temporary without its folder
    int m_folderFd = -1;     // the folder the part file was made in (O_PATH)
    int m_lockFd = -1;       // holds the part file's lock
    bool m_headerWritten = false;
    bool m_committed = false;
};

}  // namespace kestrum
