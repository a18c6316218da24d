#pragma once

#include <QTemporaryDir>
#include <string>
#include <string_view>

namespace pellumar::test {

// A temporary folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    const std::string& Path() const { return m_path; }
    // Path() + "/" + relative.
    std::string File(std::string_view relative) const;
    // Writes `bytes` to File(relative), creating folders on the way; returns the path.
    std::string Write(std::string_view relative, std::string_view bytes) const;

private:
    QTemporaryDir m_dir;
    std::string m_path;
};

// The whole content of a file, or empty when it cannot be read.
std::string ReadAll(const std::string& path);

}  // namespace pellumar::test
