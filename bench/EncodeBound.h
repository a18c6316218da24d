#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pellumar::bench {

// The processor time libmp3lame itself spends on `files` (WAV, 16-bit PCM) at `bitRate`, with
// their rate and channels kept: each file is decoded first, outside the measure, and its
// samples are encoded in-process through libavcodec with nothing else running in this process;
// only the encoder's calls are timed, on the thread's CPU clock. What a batch of these files
// costs at the least, whoever converts them. Negative when a file cannot be read or encoded
// (`error` says which).
double EncoderSeconds(const std::vector<std::filesystem::path>& files, long bitRate,
                      std::string& error);

}  // namespace pellumar::bench
