#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrum {

// Black borders of a picture, in pixels from each edge.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const Margins&) const = default;
};

// The margins of a `width` x `height` picture whose non-black part spans the columns x1 to x2
// and the rows y1 to y2 (inclusive, as FFmpeg's cropdetect reports them). None when the span
// is empty or outside the picture: a black picture says nothing about where its borders are.
std::optional<Margins> MarginsOfSpan(int width, int height, int x1, int y1, int x2, int y2);

// Side by side the smaller margin of the two: the borders that every picture shows.
Margins SmallestMargins(const Margins& a, const Margins& b);

// `count` times spread evenly over [start, start + duration), each in the middle of its share
// (so neither the first nor the last moment, where fades and titles sit, is taken). Empty when
// the duration is not positive.
std::vector<std::int64_t> SampleTimes(std::int64_t start, std::int64_t duration, int count);

}  // namespace kestrum
