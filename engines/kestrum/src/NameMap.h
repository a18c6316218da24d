#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// How an encoder named on the line is realised.
struct EncoderName {
    enum class Kind {
        Ffmpeg,     // an FFmpeg encoder, `name`
        AmrNarrow,  // AMR-NB through opencore-amrnb
        AmrWide,    // AMR-WB through vo-amrwbenc
        Missing,    // no encoder exists; `message` says so
    };
    Kind kind = Kind::Ffmpeg;
    std::string name;
    std::string message;
};

// Encoder names of the program's catalogue that FFmpeg knows by other names ("libfaac" is
// FFmpeg's "aac", "vorbis" its "libvorbis", the AMR encoders are the engine's own).
EncoderName TranslateEncoder(std::string_view name);

// Muxer names that FFmpeg knows by other names: "wma" is "asf", "aac" is "adts".
std::string TranslateMuxer(std::string_view name);

}  // namespace kestrum
