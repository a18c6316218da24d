#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum {

// The private options an FFmpeg encoder is opened with for a constant quality and a speed step
// of the argument line (0: not given), as (name, value) pairs in the order they are set.
//  libx265:    crf, preset (1 ultrafast ... 9 veryslow; medium when not given), quiet logging
//  libsvtav1:  crf, preset (the step itself)
//  libvpx-vp9: crf (with the bit rate left 0: constant quality), cpu-used, deadline "good",
//              row-mt 1 (rows coded in parallel)
// Other encoders get nothing: they are driven by the bit rate. A quality or speed that the
// encoder's scale does not hold is left to the encoder's default, and `notes` says so.
std::vector<std::pair<std::string, std::string>> EncoderTuning(std::string_view encoder,
                                                               int quality, int speed,
                                                               std::vector<std::string>& notes);

}  // namespace kestrum
