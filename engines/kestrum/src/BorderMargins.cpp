#include "BorderMargins.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace kestrum {

std::optional<Margins> MarginsOfSpan(int width, int height, int x1, int y1, int x2, int y2)
{
    if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 >= width || y2 >= height)
        return std::nullopt;
    return Margins{x1, y1, width - 1 - x2, height - 1 - y2};
}

Margins SmallestMargins(const Margins& a, const Margins& b)
{
    return Margins{std::min(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

std::vector<std::int64_t> SampleTimes(std::int64_t start, std::int64_t duration, int count)
{
    std::vector<std::int64_t> times;
    if (duration <= 0 || count <= 0)
        return times;
    times.reserve(static_cast<std::size_t>(count));
    // Rescaled without overflow: a long file in a fine time base times 2 * count may not fit.
    for (int i = 0; i < count; ++i)
        times.push_back(start + av_rescale_rnd(duration, 2 * i + 1, 2 * count, AV_ROUND_DOWN));
    return times;
}

}  // namespace kestrum
