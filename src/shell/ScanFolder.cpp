/*
 * Walks a folder, and its subfolders if asked, and hands each regular file that passes the filter
 * to a callback, adding up what the callback returns. ScanFolder checks the arguments and the
 * root, then a FolderScanner recurses with the filter, the callback and the stop flag as shared
 * state. The scanner also keeps the identities of the folders it is inside, which is how it avoids
 * link loops.
 */
#include "shell/ScanFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/FileFilter.h"

namespace pellumar {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Adds a slash only where one is missing, so the root / and the name a give /a, not //a.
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

    // The id has to belong to the folder, as the caller's stat found it. Each level keeps its own
    // directory handle open while it goes into a subfolder.
    int Scan(const std::string& folder, FolderId id)
    {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            return 0;
        // Pushed before the entries are read and popped after them, so m_path holds just the chain
        // from the root to this folder.
        m_path.push_back(id);
        int added = 0;
        while (const dirent* entry = readdir(dir)) {
            // Leaves the loop rather than the method, so the handle is closed and the files
            // counted so far are returned. The outer levels see the flag at their own next entry.
            if (m_stop != nullptr && m_stop->load())
                break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = JoinPath(folder, name);
            struct stat info {};
            // stat looks through links, so a linked file or folder is treated as its target.
            if (stat(path.c_str(), &info) != 0)
                continue;  // a dangling link or a vanished entry
            if (S_ISDIR(info.st_mode)) {
                const FolderId child{info.st_dev, info.st_ino};
                // With /a/b/up linking to /a, m_path holds a and b when up is met, and its
                // identity matches a, so it is passed over. A link to a folder outside the chain
                // is scanned, even if that folder is also reached another way.
                if (m_includeSubfolders && !OnCurrentPath(child))
                    added += Scan(path, child);
            } else if (S_ISREG(info.st_mode) && !m_filter.Rejects(path)) {
                added += m_add(path);
            }
        }
        closedir(dir);
        m_path.pop_back();
        return added;
    }

private:
    bool OnCurrentPath(FolderId id) const
    {
        return std::find(m_path.begin(), m_path.end(), id) != m_path.end();
    }

    CFileFilter m_filter;
    bool m_includeSubfolders;
    // A reference to the caller's function, valid because the scanner lives only within the
    // ScanFolder call.
    const AddPathFunction& m_add;
    const std::atomic<bool>* m_stop;
    std::vector<FolderId> m_path;  // the folders being scanned, outermost first
};

}  // namespace

int ScanFolder(std::string_view folder, std::string_view filterText, bool includeSubfolders,
               const AddPathFunction& add, const std::atomic<bool>* stop)
{
    // Calling an empty std::function would throw, so a missing callback ends here.
    if (folder.empty() || !add)
        return 0;
    const std::string root(folder);
    struct stat info {};
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    FolderScanner scanner(filterText, includeSubfolders, add, stop);
    // The root's identity goes in as well, so a link back to the root is recognised.
    return scanner.Scan(root, {info.st_dev, info.st_ino});
}

}  // namespace pellumar
