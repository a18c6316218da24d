#pragma once

#include <cstdint>

namespace pellumar {

// A frame size in pixels; (0, 0) is "Auto".
struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(const FrameSize&, const FrameSize&) = default;
};

// A frame rate as numerator/denominator; (0, 0) is "Auto". 30/1 and 60/2 are different values.
struct FrameRate {
    std::int32_t num = 0;
    std::int32_t den = 0;
    friend constexpr bool operator==(const FrameRate&, const FrameRate&) = default;
};

// What a source video stream offers as fallback values for "Auto" settings.
struct VideoStreamValues {
    FrameRate frameRate;
    std::int32_t bitRate = 0;  // bit/s
    FrameSize size;
};

// What a source audio stream offers as fallback values for "Auto" settings.
struct AudioStreamValues {
    std::int32_t sampleRate = 0;  // Hz
    std::int32_t bitRate = 0;     // bit/s
    std::int32_t channels = 0;
};

}  // namespace pellumar
