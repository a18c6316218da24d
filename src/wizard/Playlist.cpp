/*
 * Picks the playlist class from a path's extension and turns playlist entries into usable paths.
 * IsPlaylist and CreatePlaylistForPath share one extension helper and must accept the same set, or
 * a path reported as a playlist would yield no reader.
 */
#include "wizard/Playlist.h"

#include "wizard/M3uPlaylist.h"
#include "wizard/PlsPlaylist.h"

namespace pellumar {

namespace {

// The text from the last "." of the last path component, lower-cased; empty when none.
std::string LowerExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // Cutting off the folders first keeps their dots out: "/a.b/list" has no extension.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string extension(name.substr(dot));
    for (char& c : extension) {
        // Only ASCII letters change, whatever the locale, so ".M3U" matches ".m3u".
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace

int CPlaylist::Add(std::string entry)
{
    // The returned index is that of the entry just added, starting at 0.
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
    // Empty and absolute entries stay unchanged.
    if (entry.empty() || entry.front() == '/')
        return std::string(entry);
    const std::size_t slash = playlistPath.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(entry);
    // The slash is kept and ".." is not resolved: "/m/a.m3u" with "../x.avi" gives "/m/../x.avi".
    std::string path(playlistPath.substr(0, slash + 1));
    path += entry;
    return path;
}

}  // namespace pellumar
