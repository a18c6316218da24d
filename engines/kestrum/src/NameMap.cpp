#include "NameMap.h"

#include <utility>

namespace kestrum {

namespace {

constexpr std::pair<std::string_view, std::string_view> kEncoderNames[] = {
    {"libfaac", "aac"},
    {"vorbis", "libvorbis"},
};

constexpr std::pair<std::string_view, std::string_view> kMuxerNames[] = {
    {"wma", "asf"},
    {"aac", "adts"},
};

// Encoders that exist in no FFmpeg: asked for, the run fails rather than write another codec.
constexpr std::pair<std::string_view, std::string_view> kMissing[] = {
    {"msmpeg4v1", "MS MPEG4 V1"},
};

}  // namespace

EncoderName TranslateEncoder(std::string_view name)
{
    EncoderName result;
    if (name == "libamr_nb") {
        result.kind = EncoderName::Kind::AmrNarrow;
        return result;
    }
    if (name == "libamr_wb") {
        result.kind = EncoderName::Kind::AmrWide;
        return result;
    }
    for (const auto& [catalogue, display] : kMissing) {
        if (name == catalogue) {
            result.kind = EncoderName::Kind::Missing;
            result.message = "The video codec \"" + std::string(catalogue) + "\" (" +
                             std::string(display) +
                             ") cannot be written: no encoder for it exists. Choose another "
                             "video codec for this format.";
            return result;
        }
    }
    result.name = name;
    for (const auto& [catalogue, ffmpeg] : kEncoderNames) {
        if (name == catalogue)
            result.name = ffmpeg;
    }
    return result;
}

std::string TranslateMuxer(std::string_view name)
{
    for (const auto& [catalogue, ffmpeg] : kMuxerNames) {
        if (name == catalogue)
            return std::string(ffmpeg);
    }
    return std::string(name);
}

}  // namespace kestrum
