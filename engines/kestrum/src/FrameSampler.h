#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FfmpegHandles.h"
#include "MediaFile.h"

namespace kestrum {

// Decodes single pictures of one video stream at chosen times, seeking to each. Used on one
// thread; the input and its guard outlive the sampler.
class FrameSampler {
public:
    // How many pictures after the key frame it seeks to are decoded at most to reach a time: a
    // stream with key frames far apart gives a picture near the time instead of a long decode.
    static constexpr int kDecodeLimit = 50;

    // Null with `error` (naming `path`) when the stream's decoder cannot start.
    static std::unique_ptr<FrameSampler> Create(AVFormatContext* input, int stream,
                                                const IoGuard& guard, const std::string& path,
                                                std::string& error);

    // Puts into `frame` the first picture at or after `time` (the stream's time base), or the
    // last one before the stream ends, or the kDecodeLimit-th decoded on the way. It seeks to
    // the key frame before `time` unless that key frame lies behind the picture it decoded
    // last (then decoding on is shorter, and gives a picture it has not given yet). With `seek` off
    // the stream is read on from where it stands (for files whose length is unknown). False,
    // with `frame` empty, when the stream holds no further picture or the guard stops the
    // reading (the caller asks the guard which).
    bool FrameAt(std::int64_t time, bool seek, AVFrame* frame);

private:
    FrameSampler() = default;

    // The time of the key frame that a seek to `time` lands on, as the demuxer's index says;
    // AV_NOPTS_VALUE when it has no index.
    std::int64_t KeyFrameBefore(std::int64_t time) const;
    // Sends the next packet of the stream to the decoder, or the end of the stream; false once
    // nothing more can be sent.
    bool FeedDecoder();

    AVFormatContext* m_input = nullptr;
    int m_stream = -1;
    const IoGuard* m_guard = nullptr;
    CodecContext m_decoder;
    Packet m_packet = MakePacket();
    Frame m_decoded = MakeFrame();
    bool m_endSent = false;                    // the decoder was told that the stream ended
    std::int64_t m_position = AV_NOPTS_VALUE;  // the time of the picture decoded last
};

}  // namespace kestrum
