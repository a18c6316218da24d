#include "core/engine/OutputFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/PathText.h"

namespace pellumar {

std::string SubfolderBelow(const std::string& scanRoot, const std::string& inputPath)
{
    if (scanRoot.empty())
        return {};
    std::string root = scanRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root != "/")
        root += '/';
    if (inputPath.size() <= root.size() || inputPath.compare(0, root.size(), root) != 0)
        return {};
    std::string folder = FolderPart(std::string_view(inputPath).substr(root.size()));
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::vector<std::string> OutputFolders::Chain(const std::string& base,
                                              const std::string& outputPath)
{
    std::vector<std::string> chain;
    std::string prefix = base;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    if (outputPath.compare(0, prefix.size(), prefix) != 0)
        return chain;
    const std::string rest = FolderPart(std::string_view(outputPath).substr(prefix.size()));
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start)
            chain.push_back(prefix + rest.substr(0, end));
        start = end + 1;
    }
    return chain;
}

bool OutputFolders::Make(const std::string& base, const std::string& outputPath, std::string& why)
{
    const std::vector<std::string> chain = Chain(base, outputPath);
    std::lock_guard lock(m_mutex);
    std::size_t used = 0;
    for (; used < chain.size(); ++used) {
        const std::string& folder = chain[used];
        if (mkdir(folder.c_str(), 0777) == 0) {
            m_made.insert(folder);
        } else {
            const int error = errno;
            struct stat info {};
            if (error != EEXIST || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                why = error == EEXIST
                          ? "cannot make the folder '" + folder + "': a file of that name is there"
                          : "cannot make the folder '" + folder + "': " + std::strerror(error);
                break;
            }
        }
        ++m_users[folder];
    }
    if (used == chain.size())
        return true;
    // Undo this call: the folders it made are empty still.
    for (std::size_t i = 0; i < used; ++i)
        --m_users[chain[i]];
    RemoveUnused(
        std::vector<std::string>(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(used)));
    return false;
}

void OutputFolders::Release(const std::string& base, const std::string& outputPath, bool failed)
{
    const std::vector<std::string> chain = Chain(base, outputPath);
    std::lock_guard lock(m_mutex);
    for (const std::string& folder : chain)
        --m_users[folder];
    if (failed)
        RemoveUnused(chain);
}

std::string OutputFolders::NearestExistingFolder(const std::string& outputPath)
{
    std::string folder = FolderPart(outputPath);
    while (!folder.empty()) {
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return folder;
        if (folder == "/")
            break;
        folder = FolderPart(folder);
    }
    return folder.empty() ? std::string(".") : folder;
}

void OutputFolders::RemoveUnused(const std::vector<std::string>& chain)
{
    for (auto folder = chain.rbegin(); folder != chain.rend(); ++folder) {
        if (m_users[*folder] > 0 || m_made.count(*folder) == 0)
            return;  // the folders above hold this one
        if (rmdir(folder->c_str()) != 0)
            return;  // not empty: kept, and so are those above
        m_made.erase(*folder);
    }
}

}  // namespace pellumar
