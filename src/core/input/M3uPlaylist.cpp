#include "core/input/M3uPlaylist.h"

#include "core/input/PlaylistText.h"
#include "core/shell/FileIo.h"

namespace pellumar {

bool CM3uPlaylist::Load(const std::string& path)
{
    std::string bytes;
    if (!ReadRegularFile(path, bytes))
        return false;
    for (std::string_view line : SplitPlaylistLines(bytes)) {
        if (line.empty())
            continue;
        line = TrimLeft(line);
        if (!line.empty() && line.front() == '#')
            continue;
        m_entries.emplace_back(TrimRight(line));
    }
    return true;
}

WriteResult CM3uPlaylist::Save(const std::string& path) const
{
    std::string bytes;
    // The reader drops one mark at the start of the file as the file's own: a first name that
    // begins with the mark gets one more in front, so that it reads back whole.
    if (!m_entries.empty() && m_entries.front().starts_with(kByteOrderMark))
        bytes = kByteOrderMark;
    for (const std::string& entry : m_entries) {
        bytes += entry;
        bytes += "\r\n";
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace pellumar
