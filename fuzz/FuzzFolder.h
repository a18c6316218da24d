#pragma once

#include <set>
#include <string>
#include <string_view>

namespace pellumar::fuzz {

// A private folder for one fuzz target's files, made under the system's temporary folder and
// removed with its content at the end. The target writes its inputs into it and checks
// afterwards that nothing else appeared there or beside it. Not thread-safe.
class FuzzFolder {
public:
    FuzzFolder();
    ~FuzzFolder();
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    // The folder itself, absolute.
    const std::string& Path() const { return m_path; }
    // Writes `bytes` to the file `name` inside the folder, replacing it; returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Removes everything inside the folder.
    void Clear() const;
    // The names inside the folder.
    std::set<std::string> Names() const;
    // The names beside the folder (in its parent, a folder of its own made for it).
    std::set<std::string> NamesBeside() const;

private:
    std::string m_parent;
    std::string m_path;
};

}  // namespace pellumar::fuzz
