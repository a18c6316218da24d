#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "EncoderChoice.h"
#include "FfmpegHandles.h"

namespace kestrum {

// How the output wants its encoders run.
struct EncoderSettings {
    int threads = 0;            // 0: as many as the codec likes
    bool globalHeader = false;  // the container keeps the codec's headers (AVFMT_GLOBALHEADER)
    // The video encoder's pass of two (1 or 2; 0: a single pass), the file x264 and x265 keep
    // their statistics in, and the statistics the other encoders read in their second pass
    // (held by the caller for the encoder's whole life).
    int pass = 0;
    std::string statsPath;
    const char* statsIn = nullptr;
};

// How an encoder takes two passes.
enum class TwoPass {
    None,        // one pass only
    CodecFlags,  // the codec's pass flags, statistics through stats_out and stats_in
    X264File,    // the pass flags, x264 keeping its statistics in the file "stats" names
    X265Params,  // x265's own "pass" and "stats" parameters (the wrapper ignores the flags)
};
TwoPass TwoPassOf(std::string_view encoder);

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
