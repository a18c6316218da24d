#pragma once

#include <string>
#include <vector>

#include "EncoderChoice.h"
#include "FfmpegHandles.h"

namespace kestrum {

// How the output wants its encoders run.
struct EncoderSettings {
    int threads = 0;            // 0: as many as the codec likes
    bool globalHeader = false;  // the container keeps the codec's headers (AVFMT_GLOBALHEADER)
};

// The opened video encoder for `target`: its size, pixel format (full range for the JPEG
// ones), frame rate as time base, pixel aspect, colour description, bit rate, its constant
// quality and speed (EncoderTuning; `notes` says what it could not take), and an HDR source's
// range and light (AddHdrEncoderOptions). Null with `error` set
// when the encoder refuses them.
CodecContext OpenVideoEncoder(const VideoTarget& target, const EncoderSettings& settings,
                              std::vector<std::string>& notes, std::string& error);

// The opened audio encoder for `target` (not AMR). An encoder that refuses the bit rate, as
// some do for bit rates that do not suit the sample rate and channels, is opened once more with
// a bit rate of its own choice, and `notes` says so. Null with `error` set when it refuses
// even then.
CodecContext OpenAudioEncoder(const AudioTarget& target, const EncoderSettings& settings,
                              std::vector<std::string>& notes, std::string& error);

}  // namespace kestrum
