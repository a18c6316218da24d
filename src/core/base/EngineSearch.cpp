#include "core/base/EngineSearch.h"

#include <filesystem>
#include <system_error>

namespace pellumar {

namespace {

bool Exists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

std::string FindEngineLibrary(const std::string& programFolder, std::string_view fileName,
                              std::string_view installedFolder)
{
    if (!programFolder.empty()) {
        const std::filesystem::path folder(programFolder);
        if (const std::filesystem::path beside = folder / fileName; Exists(beside))
            return beside.string();
        if (!installedFolder.empty()) {
            const std::filesystem::path installed =
                (folder / installedFolder).lexically_normal() / fileName;
            if (Exists(installed))
                return installed.string();
        }
    }
    return std::string(fileName);
}

}  // namespace pellumar
