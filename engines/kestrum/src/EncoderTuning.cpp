#include "EncoderTuning.h"

#include <iterator>

namespace kestrum {

namespace {

// x265's (and x264's) presets by speed step, fastest first.
constexpr std::string_view kX265Presets[] = {
    "ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"};

// One encoder's scales: the highest quality value it takes (0 to that), its speed steps.
struct Scales {
    std::string_view encoder;
    int maxQuality;
    int minSpeed;
    int maxSpeed;
};

constexpr Scales kScales[] = {
    {"libx265", 51, 1, 9},
    {"libx264", 51, 1, 9},
    {"libsvtav1", 63, 0, 13},
    {"libvpx-vp9", 63, 0, 8},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> EncoderTuning(std::string_view encoder,
                                                               int quality, int speed,
                                                               std::vector<std::string>& notes)
{
    std::vector<std::pair<std::string, std::string>> options;
    const Scales* scales = nullptr;
    for (const Scales& row : kScales) {
        if (row.encoder == encoder)
            scales = &row;
    }
    if (scales == nullptr)
        return options;
    if (quality > scales->maxQuality) {
        notes.push_back("The " + std::string(encoder) + " encoder takes a quality of at most " +
                        std::to_string(scales->maxQuality) + "; its default is used.");
        quality = 0;
    }
    if (speed != 0 && (speed < scales->minSpeed || speed > scales->maxSpeed)) {
        notes.push_back("The " + std::string(encoder) + " encoder has no speed " +
                        std::to_string(speed) + "; its default is used.");
        speed = 0;
    }
    if (quality > 0)
        options.emplace_back("crf", std::to_string(quality));
    if (encoder == "libx265") {
        const int step = speed > 0 ? speed : 6;
        options.emplace_back("preset", std::string(kX265Presets[step - 1]));
        options.emplace_back("x265-params", "log-level=error");
    } else if (encoder == "libx264") {
        // The same preset names as x265's; without a step, x264's own default (medium).
        if (speed > 0)
            options.emplace_back("preset", std::string(kX265Presets[speed - 1]));
    } else if (encoder == "libsvtav1") {
        if (speed > 0)
            options.emplace_back("preset", std::to_string(speed));
    } else {
        if (speed > 0)
            options.emplace_back("cpu-used", std::to_string(speed));
        options.emplace_back("deadline", "good");
        options.emplace_back("row-mt", "1");
    }
    static_assert(std::size(kX265Presets) == 9, "one name per x265 speed step");
    return options;
}

}  // namespace kestrum
