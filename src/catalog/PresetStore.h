#pragma once

#include <string>

namespace pellumar {

class MediaCatalogue;

// Where the preset store lives: read from the per-user file, or from the program folder's
// Presets.xml while no per-user file exists yet; always written to the per-user file.
struct PresetStoreLocation {
    std::string userPath;
    std::string fallbackPath;

    // The file to read: the per-user file when it exists, else the fallback.
    std::string ReadPath() const;
};

// The standard location: $XDG_DATA_HOME/Korvane/Drennick/Presets.xml, with Presets.xml of
// `programFolder` as the first-run fallback.
PresetStoreLocation DefaultPresetStoreLocation(const std::string& programFolder);

enum class PresetLoadResult {
    Loaded,    // the file was used
    Missing,   // no file at the path
    Unusable,  // a file is there but is damaged, foreign, not a regular file or too large
};

// Fills the preset lists of a freshly built catalogue from the store at `path`. Anything but
// Loaded leaves the catalogue untouched. Presets that are incomplete or whose codec keys do not
// resolve are dropped silently; names the catalogue does not have are passed over.
PresetLoadResult LoadPresets(MediaCatalogue& catalogue, const std::string& path);

// The store document of the catalogue: every format's presets, defaults and favourites.
std::string PresetsToXml(const MediaCatalogue& catalogue);

// Writes PresetsToXml to `path` atomically (a temporary file in the same folder, then a
// rename), creating the folder when needed. On failure the old file is left as it was.
bool WritePresets(const MediaCatalogue& catalogue, const std::string& path);

}  // namespace pellumar
