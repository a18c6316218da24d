#pragma once

#include "core/input/Playlist.h"

namespace pellumar {

// M3U: one path per line. Reading skips empty lines and lines starting with "#" (comments and
// extended-M3U directives) and trims white space; writing puts each entry and CR LF, nothing
// else.
class CM3uPlaylist : public CPlaylist {
public:
    bool Load(const std::string& path) override;
    WriteResult Save(const std::string& path) const override;
};

}  // namespace pellumar
