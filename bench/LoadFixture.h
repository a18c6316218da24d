#pragma once

#include <filesystem>
#include <string>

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

// Replaces the text between "<!-- NAME figures: begin -->" and "<!-- NAME figures: end -->" in
// `doc` with `block`. False when the markers are missing or the file cannot be written.
bool UpdateDocBlock(const std::filesystem::path& doc, const std::string& name,
                    const std::string& block);

// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals);

// The machine in a few words: the processor's model name and the number of cores.
std::string MachineText();

}  // namespace pellumar::bench
