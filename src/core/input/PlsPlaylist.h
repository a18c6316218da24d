#pragma once

#include "core/input/Playlist.h"

namespace pellumar {

// PLS: an INI file whose section "Playlist" holds "NumberOfEntries" and "File1", "File2", ...
// Titles and lengths are neither read nor written. Saving over an existing file keeps its other
// sections and puts the new "Playlist" section after them.
class CPlsPlaylist : public CPlaylist {
public:
    bool Load(const std::string& path) override;
    WriteResult Save(const std::string& path) const override;
};

}  // namespace pellumar
