#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell/FileIo.h"

namespace pellumar {

// An ordered list of playlist entries: file paths exactly as the playlist writes them.
// CM3uPlaylist and CPlsPlaylist supply the file formats.
class CPlaylist {
public:
    virtual ~CPlaylist() = default;

    // Appends the entries of the playlist file at `path`.
    // @retval false the file is missing, not a regular file, unreadable or (PLS) has no entry
    //               count; nothing is appended
    virtual bool Load(const std::string& path) = 0;
    // Writes the entries to `path`, replacing the file atomically; on failure the old file
    // stays and the result says why.
    virtual WriteResult Save(const std::string& path) const = 0;

    // Appends an entry and returns its position.
    int Add(std::string entry);
    void Clear() { m_entries.clear(); }
    const std::vector<std::string>& Entries() const { return m_entries; }

protected:
    std::vector<std::string> m_entries;
};

// True when the extension of the path's last component is ".m3u" or ".pls", in any case.
bool IsPlaylist(std::string_view path);

// A new empty playlist of the format the path's extension names, or null for other paths.
std::unique_ptr<CPlaylist> CreatePlaylistForPath(std::string_view path);

// The path an entry names when the playlist at `playlistPath` is added to the input list: an
// absolute entry as it is, a relative one taken from the playlist's own folder, an empty entry
// stays empty.
std::string ResolvePlaylistEntry(std::string_view playlistPath, std::string_view entry);

}  // namespace pellumar
