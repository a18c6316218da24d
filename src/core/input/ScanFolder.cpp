#include "core/input/ScanFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "core/input/FileFilter.h"
#include "core/input/NaturalOrder.h"

namespace pellumar {

namespace {

// A folder as the file system knows it, whatever path reached it.
using FolderId = std::pair<dev_t, ino_t>;

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

class FolderScanner {
public:
    FolderScanner(std::string_view filterText, bool includeSubfolders, const AddPathFunction& add,
                  const std::atomic<bool>* stop)
        : m_filter(filterText, {}), m_includeSubfolders(includeSubfolders), m_add(add), m_stop(stop)
    {
    }

    // Scans `folder`, whose id the caller has marked as visited.
    int Scan(const std::string& folder)
    {
        int added = 0;
        for (const std::string& name : SortedNames(folder)) {
            if (Stopped())
                break;
            const std::string path = JoinPath(folder, name);
            struct stat info {};
            if (stat(path.c_str(), &info) != 0)
                continue;  // a dangling link or a vanished entry
            if (S_ISDIR(info.st_mode)) {
                if (m_includeSubfolders && Visit({info.st_dev, info.st_ino}))
                    added += Scan(path);
            } else if (S_ISREG(info.st_mode) && !m_filter.Rejects(path) && FirstTime(path)) {
                added += m_add(path);
            }
        }
        return added;
    }

    // Marks a folder as visited; false when the scan has been there already.
    bool Visit(FolderId folder) { return m_folders.insert(folder).second; }

private:
    bool Stopped() const { return m_stop != nullptr && m_stop->load(); }

    // True when no path handed over so far leads to the same file through links. Files are
    // told apart by their resolved paths, not by inode, so hard links stay files of their own.
    bool FirstTime(const std::string& path)
    {
        char* resolved = realpath(path.c_str(), nullptr);
        std::string key = resolved != nullptr ? resolved : path;
        std::free(resolved);
        return m_files.insert(std::move(key)).second;
    }

    // The entry names of `folder` in natural order, without "." and ".."; none when it cannot
    // be listed.
    std::vector<std::string> SortedNames(const std::string& folder) const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            return names;
        while (const dirent* entry = readdir(dir)) {
            if (Stopped())
                break;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return CompareNatural(a, b) < 0;
        });
        return names;
    }

    CFileFilter m_filter;
    bool m_includeSubfolders;
    const AddPathFunction& m_add;
    const std::atomic<bool>* m_stop;
    std::set<FolderId> m_folders;   // every folder entered so far, the scanned one first
    std::set<std::string> m_files;  // the resolved paths of the files handed over so far
};

}  // namespace

int ScanFolder(std::string_view folder, std::string_view filterText, bool includeSubfolders,
               const AddPathFunction& add, const std::atomic<bool>* stop)
{
    if (folder.empty() || !add)
        return 0;
    const std::string root(folder);
    struct stat info {};
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    FolderScanner scanner(filterText, includeSubfolders, add, stop);
    scanner.Visit({info.st_dev, info.st_ino});
    return scanner.Scan(root);
}

}  // namespace pellumar
