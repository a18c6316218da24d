#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pellumar::bench {

// The processor time libmp3lame itself spends on `files` (WAV, 16-bit PCM) at `bitRate`, with
// their rate and channels kept: each file is decoded first, outside the measure, and its
// samples are encoded in-process through libavcodec with nothing else running in this process;
// only the encoder's calls are timed, on the thread's CPU clock. What a batch of these files
// costs at the least, whoever converts them. With `threads` above 1 that many threads take the
// files in turn and their times are summed: the encoder's cost while every core encodes, which
// on a machine whose cores slow each other down is above its cost alone. Negative when a file
// cannot be read or encoded (`error` says which).
double EncoderSeconds(const std::vector<std::filesystem::path>& files, long bitRate,
                      std::string& error, unsigned threads = 1);

}  // namespace pellumar::bench
