/*
 * Walks the list once and copies out each usable path, skipping other entries; a null list gives
 * an empty selection.
 */
#include "LocalSelection.h"

#include "NautilusApi.h"

namespace tobrelix {

LocalSelection CollectLocalSelection(GList* files)
{
    LocalSelection selection;
    for (GList* node = files; node != nullptr; node = node->next) {
        auto* file = static_cast<NautilusFileInfo*>(node->data);
        if (file == nullptr || !NAUTILUS_IS_FILE_INFO(file))
            continue;
        GFile* location = nautilus_file_info_get_location(file);
        if (location == nullptr)
            continue;
        char* path = g_file_get_path(location);
        // The path is a separate allocation, so the location can be released before it is read.
        g_object_unref(location);
        if (path == nullptr)
            continue;
        if (path[0] == '/') {
            selection.paths.emplace_back(path);
            // Checked only after the path is accepted, so hasFolder implies that paths is not
            // empty.
            if (nautilus_file_info_is_directory(file))
                selection.hasFolder = true;
        }
        g_free(path);
    }
    return selection;
}

}  // namespace tobrelix
