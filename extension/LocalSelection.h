#pragma once

#include <glib.h>

#include <string>
#include <vector>

namespace tobrelix {

// The selected items that are local files or folders, in the order the file manager gives
// them: their absolute paths, and whether a folder is among them. Items without a local path
// (remote places, the trash, search results of other places) are left out.
struct LocalSelection {
    std::vector<std::string> paths;
    bool hasFolder = false;
};

// `files` is the file manager's list of NautilusFileInfo.
LocalSelection CollectLocalSelection(GList* files);

}  // namespace tobrelix
