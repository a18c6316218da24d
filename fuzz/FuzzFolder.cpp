#include "FuzzFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "FuzzCheck.h"

namespace pellumar::fuzz {

namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

FuzzFolder::FuzzFolder()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "pellumar-fuzz-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    FUZZ_CHECK(::mkdtemp(buffer.data()) != nullptr);
    m_parent = buffer.data();
    m_path = m_parent + "/work";
    FUZZ_CHECK(fs::create_directory(m_path, error));
}

FuzzFolder::~FuzzFolder()
{
    std::error_code error;
    fs::remove_all(m_parent, error);
}

std::string FuzzFolder::Write(std::string_view name, std::string_view bytes) const
{
    const std::string path = m_path + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good());
    return path;
}

void FuzzFolder::Clear() const
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_path, error))
        fs::remove_all(entry.path(), error);
}

std::set<std::string> FuzzFolder::Names() const
{
    return NamesIn(m_path);
}

std::set<std::string> FuzzFolder::NamesBeside() const
{
    return NamesIn(m_parent);
}

}  // namespace pellumar::fuzz
