// OutputFile::FitWithin: a finished output larger than the size limit is cut at the last whole
// packet that fits. The packets are copied (no second encoding) from the finished file into a
// scratch file without a name in the same folder, through a muxer of the same format and with
// the output's muxer options (MP4's index at the front), which writes a complete container
// (its index and trailer included); fewer packets are kept while
// the copy is still too large. The copy then takes the output's place in the output's own
// file, so that the naming and replacement rules of Commit hold unchanged.

#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "ErrorText.h"
#include "PartFile.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace kestrum {
namespace {

// A seekable AVIOContext writing to a file descriptor; muxers that go back to fill in their
// header (MP4's moov offsets, Matroska's sizes, AVI's index) need the seek.
struct FdWriter {
    int fd = -1;
};

int WriteToFd(void* opaque, std::uint8_t* buffer, int size)
{
    const int fd = static_cast<FdWriter*>(opaque)->fd;
    int done = 0;
    while (done < size) {
        const ssize_t written = write(fd, buffer + done, static_cast<std::size_t>(size - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(written);
    }
    return size;
}

std::int64_t SeekFd(void* opaque, std::int64_t offset, int whence)
{
    const int fd = static_cast<FdWriter*>(opaque)->fd;
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

std::int64_t FdSize(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Copies all of `from` over `to`, leaving `to` exactly as long.
bool CopyOver(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = pwrite(to, buffer.data() + done, got - done, at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return false;
            done += put;
        }
        at += got;
    }
    return ftruncate(to, at) == 0;
}

// One packet of the finished file, in the file's order.
struct PacketFact {
    double seconds;     // the latest time of its stream up to it
    std::int64_t size;  // its payload bytes
    int stream;
    bool continuous;  // of a sound or picture stream (not subtitles, not a cover)
};

// Where a copy is written: the file, and a name it can be opened again by (a muxer that moves
// its index to the front reads back what it wrote).
struct Scratch {
    int fd = -1;
    std::string url;
};

// A copy of the packets of `sourceUrl` that `keep` marks (by their place in the file's order)
// into `scratch`, written by `format` with `muxerOptions`; the packets past the end of `keep`
// are left out. Fills `facts` (when given) with every packet the source holds.
bool CopyPackets(const std::string& sourceUrl, const AVOutputFormat* format,
                 const AVDictionary* muxerOptions, const Scratch& scratch,
                 const std::vector<bool>& keep, std::vector<PacketFact>* facts, std::string& error)
{
    const int scratchFd = scratch.fd;
    AVFormatContext* input = nullptr;
    int result = avformat_open_input(&input, sourceUrl.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = AvErrorText(result);
        return false;
    }
    AVFormatContext* output = nullptr;
    FdWriter writer{scratchFd};
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* io = buffer != nullptr ? avio_alloc_context(buffer, kBufferSize, 1, &writer,
                                                             nullptr, WriteToFd, SeekFd)
                                        : nullptr;
    bool headerWritten = false;
    const auto finish = [&](bool ok) {
        if (output != nullptr) {
            if (headerWritten && ok) {
                result = av_write_trailer(output);
                if (result < 0) {
                    error = AvErrorText(result);
                    ok = false;
                }
            }
            avformat_free_context(output);
        }
        if (io != nullptr) {
            avio_flush(io);
            if (io->error < 0 && ok) {
                error = AvErrorText(io->error);
                ok = false;
            }
            av_freep(&io->buffer);
            avio_context_free(&io);
        } else {
            av_free(buffer);
        }
        avformat_close_input(&input);
        return ok;
    };
    if (io == nullptr) {
        error = "out of memory";
        return finish(false);
    }
    if (ftruncate(scratchFd, 0) != 0 || lseek(scratchFd, 0, SEEK_SET) != 0) {
        error = std::strerror(errno);
        return finish(false);
    }
    result = avformat_find_stream_info(input, nullptr);
    if (result < 0) {
        error = AvErrorText(result);
        return finish(false);
    }
    result = avformat_alloc_output_context2(&output, format, nullptr, scratch.url.c_str());
    if (result < 0 || output == nullptr) {
        error = AvErrorText(result);
        return finish(false);
    }
    output->pb = io;
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    av_dict_copy(&output->metadata, input->metadata, 0);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* from = input->streams[i];
        AVStream* to = avformat_new_stream(output, nullptr);
        if (to == nullptr || avcodec_parameters_copy(to->codecpar, from->codecpar) < 0) {
            error = "out of memory";
            return finish(false);
        }
        // The tag as the source muxer wrote it may not be what this muxer would write.
        to->codecpar->codec_tag = 0;
        to->time_base = from->time_base;
        to->avg_frame_rate = from->avg_frame_rate;
        to->r_frame_rate = from->r_frame_rate;
        to->sample_aspect_ratio = from->sample_aspect_ratio;
        to->disposition = from->disposition;
        av_dict_copy(&to->metadata, from->metadata, 0);
        // Display rotation, HDR mastering data and the like.
        for (int s = 0; s < from->nb_side_data; ++s) {
            const AVPacketSideData& side = from->side_data[s];
            std::uint8_t* data = av_stream_new_side_data(to, side.type, side.size);
            if (data != nullptr)
                std::memcpy(data, side.data, side.size);
        }
    }
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* from = input->chapters[i];
        auto* to = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (to == nullptr)
            break;
        to->id = from->id;
        to->time_base = from->time_base;
        to->start = from->start;
        to->end = from->end;
        av_dict_copy(&to->metadata, from->metadata, 0);
        auto** grown = static_cast<AVChapter**>(
            av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof(AVChapter*)));
        if (grown == nullptr) {
            av_dict_free(&to->metadata);
            av_free(to);
            break;
        }
        output->chapters = grown;
        output->chapters[output->nb_chapters++] = to;
    }
    AVDictionary* options = nullptr;
    av_dict_copy(&options, muxerOptions, 0);
    result = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = AvErrorText(result);
        return finish(false);
    }
    headerWritten = true;
    AVPacket* packet = av_packet_alloc();
    std::size_t index = 0;
    std::vector<double> streamLatest(input->nb_streams, -1e300);
    while (packet != nullptr && av_read_frame(input, packet) >= 0) {
        const AVStream* from = input->streams[packet->stream_index];
        if (facts != nullptr) {
            // A stream's packets come in their decoding order, and only a prefix of that order
            // decodes: each gets the latest time of its stream so far (Matroska gives no
            // decoding times, and presentation times go back and forth with B-frames).
            const std::int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            double& latest = streamLatest[packet->stream_index];
            if (at != AV_NOPTS_VALUE)
                latest = std::max(latest, static_cast<double>(at) * av_q2d(from->time_base));
            const AVMediaType type = from->codecpar->codec_type;
            const bool continuous = (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) &&
                                    (from->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
            facts->push_back({latest, packet->size, packet->stream_index, continuous});
        }
        if (index < keep.size() && keep[index]) {
            AVStream* to = output->streams[packet->stream_index];
            av_packet_rescale_ts(packet, from->time_base, to->time_base);
            packet->pos = -1;
            result = av_interleaved_write_frame(output, packet);
            if (result < 0) {
                av_packet_free(&packet);
                error = AvErrorText(result);
                return finish(false);
            }
        }
        ++index;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return finish(true);
}

// What a muxer writes beyond the packets themselves: once at the end (its trailer, the index's
// fixed part) and for each packet (index entries, block headers held in a cluster).
struct MuxerCost {
    std::int64_t trailer;
    std::int64_t perPacket;
};

MuxerCost CostOf(const std::string& muxer)
{
    // MP4 and its kin: the moov's boxes; per sample its size, time, offset and composition
    // entries.
    if (muxer == "mp4" || muxer == "mov" || muxer == "ipod" || muxer == "3gp" || muxer == "3g2" ||
        muxer == "psp" || muxer == "ismv" || muxer == "f4v")
        return {2048, 20};
    // AVI: idx1 holds 16 bytes per chunk; the chunk headers reach the file with the chunk.
    if (muxer == "avi")
        return {512, 16};
    // Matroska: the cues, seek head and tags at the end; block headers inside the cluster.
    if (muxer == "matroska" || muxer == "webm")
        return {1024, 16};
    // Raw streams (MP3, FLAC, ADTS, WAV, Ogg pages as they come) write nearly nothing more.
    return {256, 0};
}

}  // namespace

std::int64_t OutputFile::ExpectedSize() const
{
    const MuxerCost cost = CostOf(MuxerName());
    const std::int64_t handed = m_headerSize + m_packetBytes;
    return std::max(Size(), handed) + cost.trailer + cost.perPacket * m_packets;
}

std::int64_t OutputFile::FinishedSize() const
{
    return FdSize(m_lockFd);
}

std::int64_t OutputFile::PacketCost(const std::string& muxer)
{
    return CostOf(muxer).perPacket;
}

bool OutputFile::FitWithin(std::int64_t limit, bool evenEnds, bool& cut, std::string& error)
{
    cut = false;
    const std::int64_t size = FdSize(m_lockFd);
    if (limit <= 0 || (size <= limit && !evenEnds) ||
        (m_context->oformat->flags & AVFMT_NOFILE) != 0)
        return true;
    const auto failed = [&](const std::string& why) {
        error = "\"" + m_target + "\" could not be cut to its size limit of " +
                std::to_string(limit) + " bytes (" + why + ").";
        return false;
    };
    // The scratch copy lives beside the output: a file without a name where the file system
    // has one, reached through /proc/self/fd, else a part file whose name goes once the cut is
    // made.
    Scratch scratch;
    std::string partName;
    scratch.fd = openat(m_folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (scratch.fd >= 0) {
        scratch.url = "/proc/self/fd/" + std::to_string(scratch.fd);
        if (access(scratch.url.c_str(), R_OK) != 0) {
            close(scratch.fd);
            scratch.fd = -1;
        }
    }
    if (scratch.fd < 0) {
        const std::size_t slash = m_target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : m_target.substr(0, slash + 1);
        int suffixLength = 0;
        partName = PartFileTemplate(folder, m_target, suffixLength);
        scratch.fd = mkostemps(partName.data(), suffixLength, O_CLOEXEC);
        if (scratch.fd < 0)
            return failed(std::strerror(errno));
        TryLockPartFile(scratch.fd);  // not a leftover for another run's sweep
        scratch.url = partName;
    }
    const auto release = [&] {
        close(scratch.fd);
        if (!partName.empty())
            unlink(partName.c_str());
    };
    // The cut is made in time, so that every stream ends at about the same moment: the
    // packets are ranked by their decoding time, and the copy keeps the first `count` of that
    // order. `count` is the most whose bytes, with what the container adds beyond them (as the
    // last copy measured it), fit the limit; each further try keeps at least one fewer.
    std::vector<PacketFact> facts;
    std::string why;
    bool ok = CopyPackets(m_url, m_context->oformat, m_muxerOptions, scratch, {}, &facts, why);
    std::vector<std::size_t> order(facts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&facts](std::size_t a, std::size_t b) {
        return facts[a].seconds < facts[b].seconds;
    });
    std::vector<std::int64_t> bytes(order.size() + 1, 0);  // bytes[n]: the first n in time
    for (std::size_t i = 0; i < order.size(); ++i)
        bytes[i + 1] = bytes[i] + facts[order[i]].size;
    std::int64_t overhead = size - bytes.back();
    std::size_t count = order.size();
    if (evenEnds) {
        // Cut where the first sound or picture stream ends: encoders stopped at the limit
        // hold back different amounts, so the streams end apart.
        std::map<int, double> ends;
        for (const PacketFact& fact : facts) {
            if (fact.continuous)
                ends[fact.stream] =
                    std::max(ends.count(fact.stream) ? ends[fact.stream] : -1e300, fact.seconds);
        }
        double cut = 1e300;
        for (const auto& [stream, end] : ends)
            cut = std::min(cut, end);
        std::size_t within = 0;
        while (within < order.size() && facts[order[within]].seconds <= cut)
            ++within;
        if (within == order.size() && size <= limit) {
            release();
            return true;
        }
        count = within + 1;  // the first try keeps them all
    }
    while (ok) {
        std::size_t fitting = count > 0 ? count - 1 : 0;
        while (fitting > 0 && bytes[fitting] + overhead > limit)
            --fitting;
        if (fitting == 0) {
            why = "not even its first packet fits";
            ok = false;
            break;
        }
        count = fitting;
        std::vector<bool> keep(facts.size(), false);
        for (std::size_t i = 0; i < count; ++i)
            keep[order[i]] = true;
        ok = CopyPackets(m_url, m_context->oformat, m_muxerOptions, scratch, keep, nullptr, why);
        const std::int64_t copied = FdSize(scratch.fd);
        if (ok && copied >= 0 && copied <= limit)
            break;
        overhead = std::max(overhead, copied - bytes[count]);
    }
    if (ok && !CopyOver(scratch.fd, m_lockFd)) {
        why = std::strerror(errno);
        ok = false;
    }
    release();
    cut = ok;
    return ok ? true : failed(why);
}

}  // namespace kestrum
