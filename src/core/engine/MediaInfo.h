#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalog/CodecValues.h"
#include "kestrum/KestrumApi.h"

namespace pellumar {

// What the engine reports about one media file (command 302), with the file's audio, video and
// subtitle streams listed and one audio and one video stream selected for conversion.
//
// Owns the block's stream array, which comes from AllocateStreams and is freed with free();
// copies are deep. The block itself (some 3 KB, most of it text fields) is made on the first
// call of the writable Block() and freed by Reset, so an information never filled costs a
// pointer: a list of thousands of items holds three of them each, most of them empty. Invariant:
// the stream lists hold, in stream order, the indexes of the block's streams of type
// KESTRUM_STREAM_AUDIO, KESTRUM_STREAM_VIDEO and KESTRUM_STREAM_SUBTITLE as of the last
// IndexStreams, and each selection is -1 or an entry of its list. Records of any other type
// (attached pictures, data streams, types of a newer engine) are in no list. Not thread-safe; a
// copy may be handed to another thread.
class MediaInfo {
public:
    MediaInfo();
    ~MediaInfo();
    MediaInfo(const MediaInfo& other);
    MediaInfo& operator=(const MediaInfo& other);
    MediaInfo(MediaInfo&& other) noexcept;
    MediaInfo& operator=(MediaInfo&& other) noexcept;

    // The engine's stream-array callback (KestrumStreamArrayFunction): frees the block's
    // earlier array, then for count > 0 stores count zeroed records in block->streams.
    // Leaves streamCount to the caller. Thread-safe.
    // @retval 0  done
    // @retval -1 out of memory (block->streams is then null)
    static int AllocateStreams(KestrumMediaInfoBlock* block, int count);

    // Empty lists, no selections, no stream array, every field of the block zero (the block is
    // freed: Empty() holds).
    void Reset();

    // True when no block has been asked for since construction or the last Reset: nothing was
    // filled in (a failed Inspect resets).
    bool Empty() const { return m_block == nullptr; }

    // The block the engine fills, made (all zero) when there is none; its stream array must
    // come from AllocateStreams.
    KestrumMediaInfoBlock& Block();
    // The block, or an all-zero one when there is none.
    const KestrumMediaInfoBlock& Block() const;

    // Rebuilds the stream lists from the block and selects the first audio and the first video
    // stream (-1 when there is none).
    void IndexStreams();

    // The block's stream count, 0 when it has no stream array.
    int StreamCount() const;
    // Stream `index`, or nullptr when out of range.
    const KestrumStreamInfo* Stream(int index) const;

    const std::vector<std::int16_t>& AudioStreams() const { return m_audioStreams; }
    const std::vector<std::int16_t>& VideoStreams() const { return m_videoStreams; }
    // The subtitle streams; their numbers from 1 in this order are those of the item's
    // subtitle choice and of the engine line's -subtitles and -burnsubtitles.
    const std::vector<std::int16_t>& SubtitleStreams() const { return m_subtitleStreams; }

    // Selected stream indexes, -1 for none.
    int SelectedAudioIndex() const { return m_selectedAudio; }
    int SelectedVideoIndex() const { return m_selectedVideo; }
    // Selects an entry of the audio (video) list, or none with -1.
    // @retval false `index` is neither; the selection is unchanged
    bool SelectAudio(int index);
    bool SelectVideo(int index);

    const KestrumStreamInfo* SelectedAudio() const { return Stream(m_selectedAudio); }
    const KestrumStreamInfo* SelectedVideo() const { return Stream(m_selectedVideo); }
    // The selected stream's values as the catalogue takes them for "Auto" settings; empty when
    // no stream of that type is selected.
    std::optional<VideoStreamValues> SelectedVideoValues() const;
    std::optional<AudioStreamValues> SelectedAudioValues() const;

    // The duration in milliseconds (microseconds * 0.001, truncated, held to 32 bits).
    std::int32_t DurationMs() const;

    // The block's texts, cut at the first NUL (or at the field's end).
    std::string Format() const;
    std::string Title() const;
    std::string Author() const;
    std::string Copyright() const;
    std::string Comment() const;
    std::string Album() const;
    std::string SixthTag() const;
    // The codec name of a stream record.
    static std::string CodecName(const KestrumStreamInfo& stream);
    // A stream record's language tag ("fra"; "" when untagged) and title tag.
    static std::string Language(const KestrumStreamInfo& stream);
    static std::string StreamTitle(const KestrumStreamInfo& stream);

private:
    struct BlockDeleter {
        void operator()(KestrumMediaInfoBlock* block) const;
    };

    std::unique_ptr<KestrumMediaInfoBlock, BlockDeleter> m_block;
    std::vector<std::int16_t> m_audioStreams;
    std::vector<std::int16_t> m_videoStreams;
    std::vector<std::int16_t> m_subtitleStreams;
    int m_selectedAudio = -1;
    int m_selectedVideo = -1;
};

}  // namespace pellumar
