#include "Probe.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

#include "DisplayRotation.h"
#include "MediaFile.h"
#include "PictureSize.h"
#include "StreamFacts.h"
#include "TextField.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace kestrum {

namespace {

InputContext OpenForProbe(const std::string& path, IoGuard& guard, OpenedFile* opened = nullptr)
{
    guard.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kProbeSeconds);
    std::string error;
    return OpenMediaFile(path, guard, error, opened);
}

std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::int32_t>::max()));
}

// A tag of the container, or of the first audio stream (where Ogg keeps its comments).
std::string_view Tag(const AVFormatContext* context, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (const AVDictionaryEntry* entry = av_dict_get(context->metadata, key, nullptr, 0))
            return entry->value;
    }
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        for (const char* key : keys) {
            if (const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0))
                return entry->value;
        }
        break;
    }
    return {};
}

// The leading number of a tag such as "2007-05-01" or "3/12"; `absent` when there is none.
std::int32_t LeadingNumber(std::string_view text, std::int32_t absent)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : absent;
}

// A tag of the stream itself, "" when it has none.
std::string_view StreamTag(const AVStream* stream, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry != nullptr ? std::string_view(entry->value) : std::string_view();
}

void FillStream(const AVStream* stream, KestrumStreamInfo& info)
{
    const AVCodecParameters* codec = stream->codecpar;
    CopyToField(info.codec, avcodec_get_name(codec->codec_id));
    CopyToField(info.language, StreamTag(stream, "language"));
    CopyToField(info.title, StreamTag(stream, "title"));
    if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
        info.type = KESTRUM_STREAM_SUBTITLE;
        return;
    }
    if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
        info.type = KESTRUM_STREAM_AUDIO;
        info.value0 = codec->sample_rate;
        info.value1 = Clamp32(codec->bit_rate);
        info.value2 = codec->ch_layout.nb_channels;
    } else if (IsRealVideo(stream)) {
        info.type = KESTRUM_STREAM_VIDEO;
        AVRational rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            info.value0 = rate.num;
            info.value1 = rate.den;
        }
        info.value2 = Clamp32(codec->bit_rate);
        // The size of the picture as it is shown, which is what sizes and crops refer to.
        const bool swapped = RotationOfStream(stream).swapsSides;
        info.width = swapped ? codec->height : codec->width;
        info.height = swapped ? codec->width : codec->height;
        // FFmpeg numbers transfers as H.273 does; "unspecified" (2) and the reserved values
        // say nothing.
        if (codec->color_trc != AVCOL_TRC_UNSPECIFIED && codec->color_trc != AVCOL_TRC_RESERVED &&
            codec->color_trc != AVCOL_TRC_RESERVED0)
            info.transfer = codec->color_trc;
    }
}

}  // namespace

int RecogniseFile(const std::string& path)
{
    IoGuard guard;
    const InputContext input = OpenForProbe(path, guard);
    if (!input)
        return 0;
    int flags = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            flags |= KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT;
        else if (IsRealVideo(stream))
            flags |= KESTRUM_USABLE_AS_INPUT;
    }
    return flags;
}

int FillMediaInfo(const std::string& path, KestrumMediaInfoBlock& block,
                  KestrumStreamArrayFunction allocate)
{
    IoGuard guard;
    OpenedFile opened;
    const InputContext input = OpenForProbe(path, guard, &opened);
    if (!input || allocate == nullptr)
        return -1;
    // The sizes reported are those of the pictures, not of the header's claim.
    MeasurePictureSizes(path, input.get(), opened);
    const AVFormatContext* context = input.get();

    CopyToField(block.format, context->iformat->name);
    block.fileSize = opened.identity.size;
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        block.duration = context->duration;  // AV_TIME_BASE is microseconds
    block.bitRate = Clamp32(context->bit_rate);
    if (block.bitRate == 0 && block.duration > 0)
        block.bitRate = Clamp32(block.fileSize * 8 * 1000000 / block.duration);

    const int count = static_cast<int>(std::min<unsigned>(context->nb_streams, 1024));
    if (allocate(&block, count) != 0)
        return -1;
    block.streamCount = count;
    for (int i = 0; i < count; ++i)
        FillStream(context->streams[i], block.streams[i]);

    CopyToField(block.title, Tag(context, {"title"}));
    CopyToField(block.author, Tag(context, {"artist", "author", "album_artist"}));
    CopyToField(block.copyright, Tag(context, {"copyright"}));
    CopyToField(block.comment, Tag(context, {"comment", "description"}));
    CopyToField(block.album, Tag(context, {"album"}));
    CopyToField(block.sixthTag, Tag(context, {"genre"}));
    block.year = LeadingNumber(Tag(context, {"date", "year"}), 0);
    block.track = LeadingNumber(Tag(context, {"track"}), -1);
    return 0;
}

}  // namespace kestrum
