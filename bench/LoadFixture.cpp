#include "LoadFixture.h"

#include <cstdio>

#include "BenchSupport.h"

namespace fs = std::filesystem;

namespace pellumar::bench {

TinyWavFolder::TinyWavFolder(fs::path folder, int count) : m_folder(std::move(folder))
{
    std::error_code error;
    fs::remove_all(m_folder, error);
    fs::create_directories(m_folder, error);
    if (error)
        return;
    const fs::path first = File(0);
    if (!RunQuietly(
            {"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=8000:duration=0.1", "-ac", "1", first.string()},
            true))
        return;
    for (int i = 1; i < count; ++i) {
        if (!fs::copy_file(first, File(i), error))
            return;
    }
    m_ok = true;
}

TinyWavFolder::~TinyWavFolder()
{
    std::error_code error;
    fs::remove_all(m_folder, error);
}

fs::path TinyWavFolder::File(int index) const
{
    char name[32];
    std::snprintf(name, sizeof name, "take-%05d.wav", index);
    return m_folder / name;
}

}  // namespace pellumar::bench
