#include "DisplayRotation.h"

#include <cstdlib>
#include <cstring>

namespace kestrum {

DisplayRotation RotationOfMatrix(const std::int32_t matrix[9])
{
    // A point (p, q) of the stored picture is shown at (a p + c q, b p + d q), plus the
    // translation, with y growing downwards. Either the axes stay (a and d carry the matrix)
    // or they trade places (b and c do); the signs then say which way each axis runs.
    const std::int64_t a = matrix[0];
    const std::int64_t b = matrix[1];
    const std::int64_t c = matrix[3];
    const std::int64_t d = matrix[4];
    DisplayRotation rotation;
    if (std::llabs(b) + std::llabs(c) > std::llabs(a) + std::llabs(d)) {
        rotation.swapsSides = true;
        if (b > 0 && c < 0)
            rotation.filters = "transpose=dir=clock";
        else if (b < 0 && c > 0)
            rotation.filters = "transpose=dir=cclock";
        else if (b > 0)
            rotation.filters = "transpose=dir=cclock_flip";  // across the main diagonal
        else
            rotation.filters = "transpose=dir=clock_flip";  // across the other diagonal
    } else if (a < 0 && d < 0) {
        rotation.filters = "hflip,vflip";
    } else if (a < 0) {
        rotation.filters = "hflip";
    } else if (d < 0) {
        rotation.filters = "vflip";
    }
    return rotation;
}

DisplayRotation RotationOfStream(const AVStream* stream)
{
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < 9 * sizeof(std::int32_t))
        return {};
    std::int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    return RotationOfMatrix(matrix);
}

}  // namespace kestrum
