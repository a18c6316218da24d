#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellumar {

class OutputFormat;
class Preset;

// The presets of one format as the store's form lists them.
struct FormatPresetList {
    const OutputFormat* format = nullptr;
    int defaultPreset = 0;  // written as the format's "Default"
    // Presets of `format`, in list order. One whose codec is unresolved is written without
    // that side's element, so a reader passes it over.
    std::vector<const Preset*> presets;
};

// The formats of one category, in the order they are written.
struct GroupPresetList {
    std::string_view name;
    int defaultFormat = 0;  // written as the category's "Default"
    std::vector<FormatPresetList> formats;
};

// The one writer of the preset store's form: an XML declaration of version "1.0", the root
// "Presets" (Version "1.0.0"), its "Factory" with the program identity and default category,
// then "Group", "Format" and "Preset" elements with "Audio" before "Video" as each format
// carries them. Used for the store and for files of presets exchanged between users.
std::string WritePresetDocument(std::string_view factoryName, int defaultGroup,
                                std::span<const GroupPresetList> groups);

}  // namespace pellumar
