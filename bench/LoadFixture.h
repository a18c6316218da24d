#pragma once

#include <filesystem>

namespace pellumar::bench {

// A folder of `count` tiny real media files for the load benchmarks: one 0.1-second mono WAV
// made by the ffmpeg program, copied to "take-00000.wav", "take-00001.wav" and so on. The
// folder is made afresh and removed again by the destructor.
class TinyWavFolder {
public:
    TinyWavFolder(std::filesystem::path folder, int count);
    ~TinyWavFolder();
    TinyWavFolder(const TinyWavFolder&) = delete;
    TinyWavFolder& operator=(const TinyWavFolder&) = delete;

    // False when ffmpeg or a copy failed.
    bool Ok() const { return m_ok; }
    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path File(int index) const;

private:
    std::filesystem::path m_folder;
    bool m_ok = false;
};

}  // namespace pellumar::bench
