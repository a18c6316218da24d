#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What one play command asks for, read from its command line (see vantrel/PlayerLine.h).
struct PlayRequest {
    std::string file;
    bool idle = false;
    std::optional<double> start;   // seconds
    std::optional<double> length;  // seconds after the start
    std::optional<std::int64_t> window;
    std::string videoOutput;
    struct Crop {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };
    std::optional<Crop> crop;
    std::string audioFile;
    std::optional<std::uint32_t> colorKey;  // 0xRRGGBB
};

// Reads `line`. Unknown options, missing or malformed values, a second file or no file at all
// make it fail with `error` saying what is wrong; `request` is then unspecified.
bool ParsePlayerCommandLine(std::string_view line, PlayRequest& request, std::string& error);

// Seconds of a time "hh:mm:ss.mmm", "mm:ss.mmm" or "ss.mmm" (fraction optional); nullopt when
// the text is not such a time.
std::optional<double> ParsePlayerTime(std::string_view text);

}  // namespace vantrel
