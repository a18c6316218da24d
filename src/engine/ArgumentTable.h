#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace pellumar {

// What a row's value is. The builder does not consult it; it documents the row.
enum class ArgumentKind {
    None = 0,
    Integer = 1,
    Text = 2,
    Time = 3,
    Size = 4,
    Rate = 5,
    StreamMap = 6,
    Integer64 = 7,
};

// One option of the engine's argument line: its option text (empty for none), the kind of its
// value and the format its values are written with (empty for none; "%d" places an integer,
// "%s" a text).
struct ArgumentRow {
    std::string_view option;
    ArgumentKind kind;
    std::string_view format;
};

// Row numbers of the argument table.
enum ArgumentRowId : std::size_t {
    kArgEncoder = 0,
    kArgOutput = 1,
    kArgInput = 2,
    kArgFormat = 3,
    kArgStart = 4,
    kArgDuration = 5,
    kArgSizeLimit = 6,
    kArgAudioOffset = 7,
    kArgTitle = 8,
    kArgAuthor = 9,
    kArgCopyright = 10,
    kArgComment = 11,
    kArgAlbum = 12,
    kArgYear = 13,
    kArgTrack = 14,
    kArgOverwrite = 15,
    kArgVideoCodec = 16,
    kArgSize = 17,
    kArgFrameRate = 18,
    kArgVideoBitRate = 19,
    kArgNoVideo = 20,
    kArgCropLeft = 21,
    kArgCropTop = 22,
    kArgCropRight = 23,
    kArgCropBottom = 24,
    kArgPixelFormat = 25,
    kArgAudioCodec = 26,
    kArgChannels = 27,
    kArgSampleRate = 28,
    kArgAudioBitRate = 29,
    kArgNoAudio = 30,
    kArgMap = 31,
    kArgumentRowCount = 32,
};

std::span<const ArgumentRow, kArgumentRowCount> ArgumentTable();

// The engine's pixel-format names; index 13 is "rgb24" (GIF output).
std::span<const std::string_view, 40> PixelFormatNames();
constexpr int kPixelFormatRgb24 = 13;

}  // namespace pellumar
