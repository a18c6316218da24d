#include "core/engine/MediaInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace pellumar {

namespace {

template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

bool Contains(const std::vector<std::int16_t>& list, int index)
{
    return std::find(list.begin(), list.end(), index) != list.end();
}

}  // namespace

void MediaInfo::BlockDeleter::operator()(KestrumMediaInfoBlock* block) const
{
    std::free(block->streams);
    delete block;
}

MediaInfo::MediaInfo() = default;

MediaInfo::~MediaInfo() = default;

MediaInfo::MediaInfo(const MediaInfo& other)
    : m_audioStreams(other.m_audioStreams),
      m_videoStreams(other.m_videoStreams),
      m_subtitleStreams(other.m_subtitleStreams),
      m_selectedAudio(other.m_selectedAudio),
      m_selectedVideo(other.m_selectedVideo)
{
    if (other.m_block == nullptr)
        return;
    m_block.reset(new KestrumMediaInfoBlock(*other.m_block));
    m_block->streams = nullptr;
    const int count = other.StreamCount();
    if (count > 0) {
        m_block->streams =
            static_cast<KestrumStreamInfo*>(std::malloc(sizeof(KestrumStreamInfo) * count));
        if (m_block->streams == nullptr)
            throw std::bad_alloc();
        std::memcpy(m_block->streams, other.m_block->streams, sizeof(KestrumStreamInfo) * count);
    }
}

MediaInfo& MediaInfo::operator=(const MediaInfo& other)
{
    if (this != &other) {
        MediaInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MediaInfo::MediaInfo(MediaInfo&& other) noexcept
    : m_block(std::move(other.m_block)),
      m_audioStreams(std::move(other.m_audioStreams)),
      m_videoStreams(std::move(other.m_videoStreams)),
      m_subtitleStreams(std::move(other.m_subtitleStreams)),
      m_selectedAudio(other.m_selectedAudio),
      m_selectedVideo(other.m_selectedVideo)
{
    other.Reset();
}

MediaInfo& MediaInfo::operator=(MediaInfo&& other) noexcept
{
    if (this != &other) {
        m_block = std::move(other.m_block);
        m_audioStreams = std::move(other.m_audioStreams);
        m_videoStreams = std::move(other.m_videoStreams);
        m_subtitleStreams = std::move(other.m_subtitleStreams);
        m_selectedAudio = other.m_selectedAudio;
        m_selectedVideo = other.m_selectedVideo;
        other.Reset();
    }
    return *this;
}

KestrumMediaInfoBlock& MediaInfo::Block()
{
    if (m_block == nullptr)
        m_block.reset(new KestrumMediaInfoBlock{});
    return *m_block;
}

const KestrumMediaInfoBlock& MediaInfo::Block() const
{
    static const KestrumMediaInfoBlock kNone{};
    return m_block != nullptr ? *m_block : kNone;
}

int MediaInfo::AllocateStreams(KestrumMediaInfoBlock* block, int count)
{
    if (block == nullptr)
        return -1;
    std::free(block->streams);
    block->streams = nullptr;
    if (count <= 0)
        return 0;
    block->streams = static_cast<KestrumStreamInfo*>(std::calloc(count, sizeof(KestrumStreamInfo)));
    return block->streams != nullptr ? 0 : -1;
}

void MediaInfo::Reset()
{
    m_audioStreams.clear();
    m_videoStreams.clear();
    m_subtitleStreams.clear();
    m_selectedAudio = -1;
    m_selectedVideo = -1;
    m_block.reset();
}

void MediaInfo::IndexStreams()
{
    m_audioStreams.clear();
    m_videoStreams.clear();
    m_subtitleStreams.clear();
    m_selectedAudio = -1;
    m_selectedVideo = -1;
    // The lists keep 16-bit indexes; streams beyond that range are not offered.
    const int count = std::min(StreamCount(), int{std::numeric_limits<std::int16_t>::max()} + 1);
    for (int i = 0; i < count; ++i) {
        const int type = m_block->streams[i].type;
        if (type == KESTRUM_STREAM_AUDIO) {
            m_audioStreams.push_back(static_cast<std::int16_t>(i));
            if (m_selectedAudio < 0)
                m_selectedAudio = i;
        } else if (type == KESTRUM_STREAM_VIDEO) {
            m_videoStreams.push_back(static_cast<std::int16_t>(i));
            if (m_selectedVideo < 0)
                m_selectedVideo = i;
        } else if (type == KESTRUM_STREAM_SUBTITLE) {
            m_subtitleStreams.push_back(static_cast<std::int16_t>(i));
        }
    }
}

int MediaInfo::StreamCount() const
{
    return m_block != nullptr && m_block->streams != nullptr ? std::max(m_block->streamCount, 0)
                                                             : 0;
}

const KestrumStreamInfo* MediaInfo::Stream(int index) const
{
    if (index < 0 || index >= StreamCount())
        return nullptr;
    return &m_block->streams[index];
}

bool MediaInfo::SelectAudio(int index)
{
    if (index != -1 && !Contains(m_audioStreams, index))
        return false;
    m_selectedAudio = index;
    return true;
}

bool MediaInfo::SelectVideo(int index)
{
    if (index != -1 && !Contains(m_videoStreams, index))
        return false;
    m_selectedVideo = index;
    return true;
}

std::optional<VideoStreamValues> MediaInfo::SelectedVideoValues() const
{
    const KestrumStreamInfo* stream = SelectedVideo();
    if (stream == nullptr)
        return std::nullopt;
    VideoStreamValues values;
    values.frameRate = FrameRate{stream->value0, stream->value1};
    values.bitRate = stream->value2;
    values.size = FrameSize{stream->width, stream->height};
    return values;
}

std::optional<AudioStreamValues> MediaInfo::SelectedAudioValues() const
{
    const KestrumStreamInfo* stream = SelectedAudio();
    if (stream == nullptr)
        return std::nullopt;
    AudioStreamValues values;
    values.sampleRate = stream->value0;
    values.bitRate = stream->value1;
    values.channels = stream->value2;
    return values;
}

std::int32_t MediaInfo::DurationMs() const
{
    const double ms = std::trunc(static_cast<double>(Block().duration) * 0.001);
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(ms, kMin, kMax));
}

std::string MediaInfo::Format() const
{
    return FieldText(Block().format);
}

std::string MediaInfo::Title() const
{
    return FieldText(Block().title);
}

std::string MediaInfo::Author() const
{
    return FieldText(Block().author);
}

std::string MediaInfo::Copyright() const
{
    return FieldText(Block().copyright);
}

std::string MediaInfo::Comment() const
{
    return FieldText(Block().comment);
}

std::string MediaInfo::Album() const
{
    return FieldText(Block().album);
}

std::string MediaInfo::SixthTag() const
{
    return FieldText(Block().sixthTag);
}

std::string MediaInfo::CodecName(const KestrumStreamInfo& stream)
{
    return FieldText(stream.codec);
}

}  // namespace pellumar

namespace pellumar {

std::string MediaInfo::Language(const KestrumStreamInfo& stream)
{
    return FieldText(stream.language);
}

std::string MediaInfo::StreamTitle(const KestrumStreamInfo& stream)
{
    return FieldText(stream.title);
}

}  // namespace pellumar
