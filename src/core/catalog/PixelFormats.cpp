/*
 * Holds the fixed list of pixel format names and hands it out as a span over static storage, valid
 * for the whole run.
 */
#include "core/catalog/PixelFormats.h"

namespace pellumar {

namespace {

// Positions are the stored values, so the order must not change: "rgb24" has to stay the
// fourteenth entry to match kPixelFormatRgb24.
constexpr std::string_view kPixelFormats[40] = {
    "yuv420p",   "yuv422p",   "yuv444p",  "yuyv422",     "uyvy422",     "yuv410p",     "yuv411p",
    "yuv440p",   "yuva420p",  "yuvj420p", "yuvj422p",    "yuvj444p",    "yuvj440p",    "rgb24",
    "bgr24",     "gray",      "monow",    "monob",       "pal8",        "rgb8",        "bgr8",
    "rgb4_byte", "bgr4_byte", "nv12",     "nv21",        "argb",        "rgba",        "abgr",
    "bgra",      "gray16le",  "gray16be", "yuv420p16le", "yuv422p16le", "yuv444p16le", "rgb48le",
    "rgb565le",  "rgb555le",  "bgr565le", "bgr555le",    "yuva444p",
};

}  // namespace

std::span<const std::string_view, 40> PixelFormatNames()
{
    return kPixelFormats;
}

}  // namespace pellumar
