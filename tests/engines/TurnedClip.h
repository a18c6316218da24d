#pragma once

// Clips whose display matrix asks for the picture to be turned or mirrored, and what a file's
// first frame shows at its edges as the ffmpeg program decodes and turns it: the fixtures and
// the oracle of both engines' rotation tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/Media.h"

namespace pellumar::test {

// The stored picture: 160x96, blue, a lime band 12 rows high along the top and a red band
// 20 columns wide along the left (over the lime in the corner). Each of the eight ways of
// showing it puts red and lime on a different pair of sides.
inline constexpr int kTurnedClipWidth = 160;
inline constexpr int kTurnedClipHeight = 96;

// Writes that clip (`seconds` long, 10 frames/s, H.264 in MP4) to `path`. A `rotateTag` other than
// 0 is given to the ffmpeg program as the video stream's "rotate" tag, which it stores as a display
// matrix (FFmpeg 5.1 turns "rotate=90" into a matrix asking for a quarter turn
// counterclockwise). A `storedAspect` ("10:3") makes the stored picture that wide for its
// height, with pixels that are not square. True on success.
inline bool MakeTurnedClip(const std::string& path, int rotateTag,
                           const std::string& storedAspect = "", int seconds = 1)
{
    const std::string plain = rotateTag == 0 ? path : path + ".plain.mp4";
    const std::string bands =
        "drawbox=x=0:y=0:w=160:h=12:color=lime:t=fill,"
        "drawbox=x=0:y=0:w=20:h=96:color=red:t=fill";
    const std::string picture =
        "color=c=blue:s=160x96:r=10:d=" + std::to_string(seconds) + "," + bands;
    std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error",    "-y",
                                          "-f",           "lavfi",     "-i",       picture,
                                          "-c:v",         "libx264",   "-pix_fmt", "yuv420p"};
    if (!storedAspect.empty())
        arguments.insert(arguments.end(), {"-aspect", storedAspect});
    arguments.push_back(plain);
    if (RunProgram("ffmpeg", arguments) != 0)
        return false;
    if (rotateTag == 0)
        return true;
    // FFmpeg 5.1 writes the tag as a matrix only when the stream is copied.
    return RunProgram("ffmpeg",
                      {"-hide_banner", "-loglevel", "error", "-y", "-i", plain, "-c", "copy",
                       "-metadata:s:v:0", "rotate=" + std::to_string(rotateTag), path}) == 0;
}

// Sets the matrix of the first track header of an MP4 file to (a b, c d) without translation:
// how a mirrored matrix, which the ffmpeg program cannot tag, gets into a fixture. True when the
// file had such a header.
inline bool SetDisplayMatrix(const std::string& path, int a, int b, int c, int d)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t box = bytes.find("tkhd");
    // Version 0 header: flags, two times, track id, reserved, duration, reserved, layer,
    // group, volume, reserved; then the nine numbers of the matrix.
    constexpr std::size_t kMatrixOffset = 44;
    if (box == std::string::npos || bytes.size() < box + kMatrixOffset + 36 || bytes[box + 4] != 0)
        return false;
    const auto fixed = [](int value) { return static_cast<std::uint32_t>(value) << 16; };
    const std::uint32_t matrix[9] = {fixed(a), fixed(b), 0, fixed(c), fixed(d), 0, 0, 0, 1u << 30};
    for (int i = 0; i < 9; ++i) {
        for (int k = 0; k < 4; ++k)
            bytes[box + kMatrixOffset + 4 * i + k] = static_cast<char>(matrix[i] >> (24 - 8 * k));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// The display rotation that ffprobe finds on the first video stream ("rotation" of its side
// data and a "rotate" tag, in that order); empty when it has none.
inline std::string ProbedRotation(const std::string& path)
{
    std::string out;
    if (RunProgram("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream_side_data=rotation:stream_tags=rotate", "-of", "csv=p=0", path},
                   &out) != 0)
        return "failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == ',' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The first frame of a picture file as the ffmpeg program shows it (turned as its display
// matrix asks): its size and the colour in the middle of each side, 4 pixels in, as 'R'
// (red), 'L' (lime), 'B' (blue) or '?', in the order top, right, bottom, left.
struct ShownFrame {
    int width = 0;
    int height = 0;
    std::string edges;
};

inline char ColourName(const unsigned char* rgb)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    if (r > 150 && g < 100 && b < 100)
        return 'R';
    if (g > 150 && r < 100 && b < 100)
        return 'L';
    if (b > 150 && r < 100 && g < 100)
        return 'B';
    return '?';
}

inline ShownFrame ShowFirstFrame(const std::string& path)
{
    ShownFrame frame;
    std::string ppm;
    if (RunProgram("ffmpeg",
                   {"-hide_banner", "-loglevel", "error", "-i", path, "-frames:v", "1", "-f",
                    "image2pipe", "-c:v", "ppm", "-"},
                   &ppm) != 0)
        return frame;
    std::istringstream header(ppm);
    std::string magic;
    int depth = 0;
    header >> magic >> frame.width >> frame.height >> depth;
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(frame.width) * frame.height * 3;
    if (magic != "P6" || depth != 255 || ppm.size() < start + size) {
        frame = ShownFrame();
        return frame;
    }
    const auto at = [&](int x, int y) {
        return ColourName(reinterpret_cast<const unsigned char*>(ppm.data()) + start +
                          (static_cast<std::size_t>(y) * frame.width + x) * 3);
    };
    const int w = frame.width, h = frame.height;
    frame.edges = {at(w / 2, 4), at(w - 5, h / 2), at(w / 2, h - 5), at(4, h / 2)};
    return frame;
}

}  // namespace pellumar::test
