#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kestrum {

// Shifts a source packet's timestamps by `shift` (the stream's time base) and sends it to
// `decoder`, then hands every frame the decoder has ready to `take(frame, error)` while
// `done()` is false. A packet or frame the decoder cannot read is skipped, as players do; with
// a null `packet` the decoder is drained to its end. False only when `take` fails.
template <typename Done, typename Take>
bool DecodeInto(AVCodecContext* decoder, AVPacket* packet, std::int64_t shift, AVFrame* frame,
                std::string& error, Done done, Take take)
{
    if (packet != nullptr) {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
    }
    const int sent = avcodec_send_packet(decoder, packet);
    if (packet != nullptr && sent < 0 && sent != AVERROR(EAGAIN))
        return true;  // a damaged packet
    while (!done()) {
        const int result = avcodec_receive_frame(decoder, frame);
        if (result < 0)
            break;  // wants more input, drained, or a damaged frame: go on with the next packet
        const bool ok = take(frame, error);
        av_frame_unref(frame);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace kestrum
