#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellumar {

class MediaCatalogue;
class OutputFormat;

// The result of looking a name up among display names: the index found, or -1 and the names
// that come close (most alike first), for a helpful message.
struct NameLookup {
    int index = -1;
    std::vector<std::string> closeMatches;
};

// An exact match first; else the one name equal regardless of ASCII case; else close matches:
// names that contain the wanted text or lie a few edits away from it, regardless of case.
NameLookup LookupName(const std::vector<std::string>& names, std::string_view wanted);

// The format display names and the preset names of a format, in catalogue order.
std::vector<std::string> FormatNames(const MediaCatalogue& catalogue);
std::vector<std::string> PresetNames(const OutputFormat& format);

}  // namespace pellumar
