#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OutputTarget.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// The output of one run. Where the file system can make a file without a name (O_TMPFILE:
// ext4, XFS, Btrfs, tmpfs) the muxer writes to one in the target's folder, reached through
// /proc/self/fd; it gets a name only once complete, so a run that is killed, crashes or loses
// its power leaves nothing at all. Elsewhere (file systems that refuse such files, or a process
// without /proc) it writes to a hidden part file (PartFile.h) created exclusively in the
// target's folder and locked for the output's whole life; creating an output first sweeps the
// folder of part files that killed runs left behind. Only Commit puts the output in the
// target's place, replacing no file but the one the run was allowed to replace. Destroying an
// uncommitted output removes the part file (an unnamed file goes by itself), so a failed or
// cancelled run leaves nothing behind and an existing target untouched. The part file is
// removed through the folder it was made in, held open from the start: it goes also when the
// folder has been renamed or has had a read-only view laid over its path meanwhile, and only
// while that folder entry is still the part file itself.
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

    // Where the output can be read back before Commit (after End): the part file or the
    // unnamed file.
    const std::string& WrittenUrl() const { return m_url; }

    // Whether the output is being written to a file without a name (else to a part file).
    bool Unnamed() const { return m_unnamed; }

    // Opens the temporary file and writes the container header.
    bool Begin(AVDictionary** muxerOptions, std::string& error);
    // Interleaves and writes one packet (timestamps already in the stream's time base).
    int Write(AVPacket* packet);
    // Bytes written so far (0 for muxers that write their own files).
    std::int64_t Size() const;
    // Writes the trailer and closes the temporary file.
    bool End(std::string& error);
    // After End: when the finished file is larger than `limit` bytes, cuts it at the last whole
    // packet that fits by copying the packets into a new container of the same format, written
    // with the muxer options of Begin (OutputFit.cpp), so that it still plays to its end; with
    // `evenEnds` (the limit stopped the run) the sound and picture streams are also cut where
    // the first of them ends. True when it fits (or was cut to fit); `cut` tells whether
    // packets were left out.
    bool FitWithin(std::int64_t limit, bool evenEnds, bool& cut, std::string& error);
    // Bytes the output will have grown to when everything handed to the muxer so far is
    // written with its index and trailer: what the muxer holds back (a Matroska cluster), and
    // what its index costs per packet, on top of what reached the file.
    std::int64_t ExpectedSize() const;
    // After End: the bytes of the finished file.
    std::int64_t FinishedSize() const;
    // What the muxer `muxer` spends on each packet beside its payload (its index entries).
    static std::int64_t PacketCost(const std::string& muxer);
    // Moves the finished output into the target's place: an unnamed file is linked to the
    // target's name when nothing is to be replaced (a name that is taken by then is never
    // replaced), else linked to a part file's name first and handled as a part file. Replaces the
    // file at the target only when it is still the one `approved` names, and only after the output
    // has reached the disk (when it cannot, the commit fails and the file is kept); with
    // nothing approved, or when another file has taken the target's place meanwhile, that file is
    // kept and the commit fails with a message naming it.
    bool Commit(const TargetState& approved, std::string& error);

private:
    OutputFile() = default;
    // The message for a write or move that failed, naming the target, when the target's folder
    // is no longer at its path; empty while it is.
    std::string FolderGoneText() const;
    void RemovePartFile() const;
    // Opens the output as a file without a name in the folder m_folderFd; false where the file
    // system or the process cannot have one (errno tells), and nothing is left open then.
    bool OpenUnnamed();
    // Gives the unnamed output a part file's name in the target's folder (m_temporary and
    // m_partName then name it); false with errno.
    bool NameAsPartFile();

    AVFormatContext* m_context = nullptr;
    std::string m_target;
    std::string m_url;        // what the muxer opens: the part file, or /proc/self/fd/N
    bool m_unnamed = false;   // m_lockFd is a file without a name
    std::string m_temporary;  // the part file's path; empty while the output has no name
    std::string m_partName;   // m_temporary without its folder
    int m_folderFd = -1;      // the folder the output was made in (O_PATH)
    int m_lockFd = -1;        // the output itself, holding the part file's lock
    AVDictionary* m_muxerOptions = nullptr;  // the options Begin wrote the header with
    bool m_headerWritten = false;
    std::int64_t m_headerSize = 0;   // bytes of the header, as written by Begin
    std::int64_t m_packets = 0;      // packets handed to the muxer
    std::int64_t m_packetBytes = 0;  // their payload bytes
    bool m_committed = false;
};

}  // namespace kestrum
