#pragma once

#include <string>

namespace kestrum {

// FFmpeg's text for an AVERROR code ("No such file or directory", "Invalid data found...").
std::string AvErrorText(int error);

}  // namespace kestrum
