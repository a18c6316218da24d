#include "core/input/Playlist.h"

#include "core/base/PathText.h"
#include "core/input/M3uPlaylist.h"
#include "core/input/PlsPlaylist.h"

namespace pellumar {

namespace {

// The text from the last "." of the last path component, lower-cased; empty when none.
std::string LowerExtension(std::string_view path)
{
    std::string extension = ExtensionOf(path);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace

int CPlaylist::Add(std::string entry)
{
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size()) - 1;
}

bool IsPlaylist(std::string_view path)
{
    const std::string extension = LowerExtension(path);
    return extension == ".m3u" || extension == ".pls";
}

std::unique_ptr<CPlaylist> CreatePlaylistForPath(std::string_view path)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".m3u")
        return std::make_unique<CM3uPlaylist>();
    if (extension == ".pls")
        return std::make_unique<CPlsPlaylist>();
    return nullptr;
}

std::string ResolvePlaylistEntry(std::string_view playlistPath, std::string_view entry)
{
    if (entry.empty() || entry.front() == '/')
        return std::string(entry);
    return FolderPrefix(playlistPath) + std::string(entry);
}

}  // namespace pellumar
