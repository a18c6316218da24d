#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "HdrMetadata.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrum {

// Which file, as it is now: a file written to since (or replaced under the same name) has
// another identity. The change time is part of it because it cannot be set back, while a
// modification time can (touch -r, rsync -t).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    auto Key() const { return std::tie(device, inode, size, modifiedNs, changedNs); }
    bool operator==(const FileIdentity& other) const { return Key() == other.Key(); }
    bool operator<(const FileIdentity& other) const { return Key() < other.Key(); }
};

// The identity of a stat record.
FileIdentity IdentityOf(const struct stat& info);

// The size of one video stream's first decoded picture, as the header names its coding.
struct PictureFacts {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;  // 0: not a stream of moving pictures, or none of its first packets decoded
    int height = 0;
    HdrMetadata hdr;  // beside the stream, or told by its first picture
};

// What opening a file taught: enough for a later opening of the same, unchanged file to skip
// the search for its container and, once its pictures were measured, the measuring.
struct ProbeFacts {
    const AVInputFormat* format = nullptr;  // the demuxer that read it (static data of FFmpeg)
    bool headerProbe = false;  // the short probe of a header-described file gave every stream
    bool pictures = false;     // `sizes` holds the first pictures of all its streams
    std::vector<PictureFacts> sizes;  // per stream index
};

// What the engine has learnt of the files it opened, by file identity, so that a file probed
// for its media information (302) is not probed afresh when it is converted (201). Holds facts,
// never open files; at most `capacity` of them, the oldest forgotten first. Thread-safe.
class ProbeCache {
public:
    static constexpr std::size_t kCapacity = 65536;

    explicit ProbeCache(std::size_t capacity = kCapacity) : m_capacity(capacity) {}

    // The process's one cache.
    static ProbeCache& Shared();

    std::optional<ProbeFacts> Find(const FileIdentity& identity) const;
    // Keeps `facts` for `identity`; the measured pictures of an earlier entry stay when
    // `facts` has none and names the same demuxer.
    void Store(const FileIdentity& identity, ProbeFacts facts);

    std::size_t Size() const;

private:
    using Order = std::list<FileIdentity>;
    struct Entry {
        ProbeFacts facts;
        Order::iterator place;
    };

    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::map<FileIdentity, Entry> m_entries;
    Order m_order;  // oldest first
};

}  // namespace kestrum
