/*
 * Holds two constant tables for building the engine's argument line: the options with their value
 * formats, and the pixel-format names. Both are read by position, so the order of the entries is
 * part of their meaning. The accessors return spans over static data, which stay valid for the
 * whole program and need no lock.
 */
#include "engine/ArgumentTable.h"

namespace pellumar {

namespace {

using K = ArgumentKind;

// Rows stand in the order of ArgumentRowId: kArgFrameRate is 18, and row 18 is "-r" with "%d/%d".
// A row inserted here needs its enumerator at the same place, or every later id picks the wrong
// option. A missing row would still compile and leave an empty one at the end.
constexpr ArgumentRow kRows[kArgumentRowCount] = {
    {"encoder", K::None, ""},
    {"", K::Text, "%s"},
    {"-i", K::Text, "%s"},
    {"-f", K::Text, "%s"},
    {"-ss", K::Time, "%s"},
    {"-t", K::Time, "%s"},
    {"-fs", K::Integer64, "%lld"},
    {"-itsoffset", K::Time, "%s"},
    {"-title", K::Text, "%s"},
    {"-author", K::Text, "%s"},
    {"-copyright", K::Text, "%s"},
    {"-comment", K::Text, "%s"},
    {"-album", K::Text, "%s"},
    {"-year", K::Integer, "%d"},
    {"-track", K::Integer, "%d"},
    {"-y", K::None, ""},
    {"-vcodec", K::Text, "%s"},
    {"-s", K::Size, "%dx%d"},
    {"-r", K::Rate, "%d/%d"},
    {"-b", K::Integer, "%d"},
    {"-vn", K::None, ""},
    {"-cropleft", K::Integer, "%d"},
    {"-croptop", K::Integer, "%d"},
    {"-cropright", K::Integer, "%d"},
    {"-cropbottom", K::Integer, "%d"},
    {"-pix_fmt", K::Text, "%s"},
    {"-acodec", K::Text, "%s"},
    {"-ac", K::Integer, "%d"},
    {"-ar", K::Integer, "%d"},
    {"-ab", K::Integer, "%d"},
    {"-an", K::None, ""},
    {"-map", K::StreamMap, "%d:%d"},
};

// Counted from 0, seven to a line, so "rgb24" at the end of the second line is index 13, the value
// of kPixelFormatRgb24. Names put in before it would shift that index.
constexpr std::string_view kPixelFormats[40] = {
    "yuv420p",   "yuv422p",   "yuv444p",  "yuyv422",     "uyvy422",     "yuv410p",     "yuv411p",
    "yuv440p",   "yuva420p",  "yuvj420p", "yuvj422p",    "yuvj444p",    "yuvj440p",    "rgb24",
    "bgr24",     "gray",      "monow",    "monob",       "pal8",        "rgb8",        "bgr8",
    "rgb4_byte", "bgr4_byte", "nv12",     "nv21",        "argb",        "rgba",        "abgr",
    "bgra",      "gray16le",  "gray16be", "yuv420p16le", "yuv422p16le", "yuv444p16le", "rgb48le",
    "rgb565le",  "rgb555le",  "bgr565le", "bgr555le",    "yuva444p",
};

}  // namespace

std::span<const ArgumentRow, kArgumentRowCount> ArgumentTable()
{
    return kRows;
}

std::span<const std::string_view, 40> PixelFormatNames()
{
    return kPixelFormats;
}

}  // namespace pellumar
