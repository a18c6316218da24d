#include "core/input/InputPaths.h"

#include <sys/stat.h>

#include <set>

#include "core/engine/ConversionItem.h"
#include "core/input/Playlist.h"
#include "core/input/ScanFolder.h"

namespace pellumar {

namespace {

class Expander {
public:
    Expander(const std::string& filter, bool includeSubfolders, const std::atomic<bool>* stop)
        : m_filter(filter), m_subfolders(includeSubfolders), m_stop(stop)
    {
    }

    bool Stopped() const { return m_stop != nullptr && m_stop->load(); }

    // A path given directly: a folder is scanned, a playlist opened, a file taken.
    void Add(const std::string& path)
    {
        struct stat info {};
        if (Stopped() || path.empty() || stat(path.c_str(), &info) != 0)
            return;  // names nothing
        if (S_ISDIR(info.st_mode)) {
            ScanFolder(
                path, m_filter, m_subfolders,
                [this, &path](const std::string& file) {
                    AddFile(file, path);
                    return 1;
                },
                m_stop);
            return;
        }
        AddFile(path, {});
    }

    std::vector<std::string> Take() { return std::move(m_files); }
    std::vector<std::string> TakeRoots() { return std::move(m_roots); }

private:
    // `root`: the folder whose scan met the file, or empty.
    void AddFile(const std::string& path, const std::string& root)
    {
        if (!IsPlaylist(path)) {
            m_files.push_back(path);
            m_roots.push_back(root);
            return;
        }
        char* resolved = realpath(path.c_str(), nullptr);
        const std::string key = resolved != nullptr ? resolved : path;
        std::free(resolved);
        if (!m_playlists.insert(key).second)
            return;  // opened already
        const auto playlist = CreatePlaylistForPath(path);
        if (!playlist || !playlist->Load(path))
            return;
        for (const std::string& entry : playlist->Entries())
            AddEntry(ResolvePlaylistEntry(path, entry));
    }

    // A playlist's entry is a plain file: a playlist named there is not opened and a folder
    // is not scanned (a folder is passed over, as it is no file).
    void AddEntry(const std::string& path)
    {
        struct stat info {};
        if (Stopped() || path.empty() || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            return;
        m_files.push_back(path);
        m_roots.emplace_back();  // a playlist's entries keep the flat rule
    }

    std::string m_filter;
    bool m_subfolders;
    const std::atomic<bool>* m_stop;
    std::vector<std::string> m_files;
    std::vector<std::string> m_roots;  // parallel to m_files
    std::set<std::string> m_playlists;
};

}  // namespace

std::vector<std::string> ExpandInputPaths(const std::vector<std::string>& paths,
                                          const std::string& filter, bool includeSubfolders,
                                          const std::atomic<bool>* stop,
                                          std::vector<std::string>* scanRoots)
{
    Expander expander(filter, includeSubfolders, stop);
    for (const std::string& path : paths)
        expander.Add(path);
    if (scanRoots != nullptr)
        *scanRoots = expander.TakeRoots();
    return expander.Take();
}

bool MakeItem(ConversionEngine& engine, const std::string& path, ConversionItem& item)
{
    // One probe of the file: what it holds tells whether it is conversion input (an audio or
    // video stream), as the engine's recognise command would.
    item.Reset();
    if (item.InspectInput(engine, path) == 1 &&
        (!item.inputInfo.AudioStreams().empty() || !item.inputInfo.VideoStreams().empty()))
        return true;
    item.Reset();
    return false;
}

}  // namespace pellumar
