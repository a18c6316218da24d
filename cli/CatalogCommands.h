#pragma once

#include <ostream>

namespace pellumar {
class MediaCatalogue;
class OutputFormat;
}  // namespace pellumar

namespace pellumar::cli {

// The listings' fields are escaped as the result lines' paths are (EscapeField): a backslash,
// newline and tab as "\\", "\n" and "\t", any other control character as "\xHH".

// One line per format in catalogue order, tab-separated: category, display name, extension,
// muxer, audio codec keys and video codec keys (comma-separated).
void ListFormats(const MediaCatalogue& catalogue, std::ostream& out);

// One line per preset in catalogue order (of `only` alone when given), tab-separated:
// category, format, preset name, "default" or "-", "favorite" or "-", settings summary.
void ListPresets(const MediaCatalogue& catalogue, const OutputFormat* only, std::ostream& out);

}  // namespace pellumar::cli
