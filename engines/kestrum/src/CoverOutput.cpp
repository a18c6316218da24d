#include "CoverOutput.h"

#include <cctype>
#include <cstring>

#include "CoverRecode.h"
#include "ErrorText.h"
#include "FfmpegHandles.h"
#include "OutputFile.h"

namespace kestrum {

namespace {

// The role a picture has when the source names none: an MP4 "covr" or a Matroska cover is
// the front cover, which is what the ID3 and FLAC writers are told.
constexpr const char* kFrontCover = "Cover (front)";

void SetTag(AVStream* stream, const char* key, const std::string& value)
{
    if (!value.empty())
        av_dict_set(&stream->metadata, key, value.c_str(), 0);
}

// The output's kind of file as the user knows it: the MP4 flavours that keep no cover by their
// own names (a PSP or 3GP file may end in ".mp4"), else the extension ("WMA"), else the muxer's
// name.
std::string KindOfFile(const OutputFile& output)
{
    const std::string muxer = output.MuxerName();
    const std::string& target = output.Target();
    const std::size_t slash = target.rfind('/');
    const std::size_t dot = target.rfind('.');
    const bool named = dot != std::string::npos && dot + 1 < target.size() &&
                       (slash == std::string::npos || dot > slash);
    std::string kind = muxer == "psp" || muxer == "3gp" || muxer == "3g2" || !named
                           ? muxer
                           : target.substr(dot + 1);
    for (char& c : kind)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return kind;
}

}  // namespace

void CoverOutput::Add(CoverPicture cover, OutputFile& output, std::vector<std::string>& notes)
{
    const CoverPlace place = CoverPlaceOf(output.MuxerName());
    if (place == CoverPlace::Nowhere) {
        notes.push_back("The cover picture is not kept: " + KindOfFile(output) +
                        " files cannot hold it.");
        return;
    }
    std::string problem;
    bool usable = true;
    if (place == CoverPlace::AttachedPicture && !CoverCodingKept(cover.codec)) {
        CoverPicture recoded;
        usable = RecodeCover(cover, recoded, problem);
        if (usable)
            cover = std::move(recoded);
    } else if (place == CoverPlace::AttachedPicture && (cover.width <= 0 || cover.height <= 0)) {
        usable = MeasureCover(cover, problem);
    } else if (place == CoverPlace::Attachment && cover.mimeType.empty() &&
               CoverMimeType(cover.codec).empty()) {
        usable = false;
        problem = "its picture type is not known";
    }
    AVFormatContext* context = output.Context();
    if (usable) {
        usable = place == CoverPlace::AttachedPicture ? AddPicture(cover, context)
                                                      : AddAttachment(cover, context);
        if (!usable)
            problem = "out of memory";
    }
    if (!usable)
        notes.push_back("The cover picture is not kept: " + problem + ".");
}

bool CoverOutput::AddPicture(const CoverPicture& cover, AVFormatContext* output)
{
    // The muxer's interleaving waits for a packet of every stream, up to 10 seconds by
    // default, and the picture's stream gets none after the first: beside a single stream,
    // where there is nothing to interleave, each packet goes on at once, so that the output
    // does not run seconds behind (past a size limit).
    if (output->nb_streams == 1)
        output->max_interleave_delta = 1;
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (stream == nullptr)
        return false;
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = cover.codec;
    stream->codecpar->width = cover.width;
    stream->codecpar->height = cover.height;
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    stream->time_base = AVRational{1, 90000};
    SetTag(stream, "title", cover.title);
    SetTag(stream, "comment", cover.comment.empty() ? kFrontCover : cover.comment);
    m_stream = stream;
    m_bytes = cover.bytes;
    return true;
}

bool CoverOutput::AddAttachment(const CoverPicture& cover, AVFormatContext* output)
{
    const std::size_t size = cover.bytes.size();
    auto* data = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    AVStream* stream = data != nullptr ? avformat_new_stream(output, nullptr) : nullptr;
    if (stream == nullptr) {
        av_free(data);
        return false;
    }
    std::memcpy(data, cover.bytes.data(), size);
    stream->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
    stream->codecpar->extradata = data;
    stream->codecpar->extradata_size = static_cast<int>(size);
    const std::string mimeType =
        cover.mimeType.empty() ? std::string(CoverMimeType(cover.codec)) : cover.mimeType;
    const std::string fileName = cover.fileName.empty()
                                     ? "cover" + std::string(CoverExtension(cover.codec))
                                     : cover.fileName;
    SetTag(stream, "mimetype", mimeType);
    SetTag(stream, "filename", fileName);
    SetTag(stream, "title", cover.title);
    return true;
}

bool CoverOutput::Write(OutputFile& output, std::string& error)
{
    if (m_stream == nullptr)
        return true;
    Packet packet = MakePacket();
    if (!packet || av_new_packet(packet.get(), static_cast<int>(m_bytes.size())) < 0) {
        error = "Out of memory.";
        return false;
    }
    std::memcpy(packet->data, m_bytes.data(), m_bytes.size());
    packet->stream_index = m_stream->index;
    packet->pts = packet->dts = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int result = output.Write(packet.get());
    m_stream = nullptr;
    if (result < 0) {
        error = "Writing the cover picture into \"" + output.Target() + "\" failed (" +
                AvErrorText(result) + ").";
        return false;
    }
    return true;
}

}  // namespace kestrum
