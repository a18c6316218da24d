#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace pellumar {
class MediaCatalogue;
class OutputFormat;
}  // namespace pellumar

namespace pellumar::cli {

// --import-presets: appends the presets of `path` to the catalogue's formats (ImportPresets
// with the catalogue's names), writes the store (SavePresets) and then prints the summary line
// on `out`. A file refused as no presets file of this program: the message on `err`,
// kExitUsage. A store that cannot be written, or whose write fails: nothing is imported, the
// store is left as it was and `err` says why, kExitFailed.
int ImportPresetsInto(MediaCatalogue& catalogue, const std::string& path, std::ostream& out,
                      std::ostream& err);

// --export-presets: writes the presets of `only` (of every format when null) to `path`, with
// "Exported N presets to 'FILE'." on `out`. A refused target: kExitUsage; a failed write:
// kExitFailed; the message names the file on `err`.
int ExportPresetsFrom(const MediaCatalogue& catalogue, const OutputFormat* only,
                      const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
