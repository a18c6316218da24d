#pragma once

#include <optional>
#include <string>

namespace pellumar {
class MediaCatalogue;
class OutputFormat;
class Preset;
}  // namespace pellumar

namespace pellumar::cli {

// The format whose display name is `name` (see LookupName), or null with `error` naming the
// close matches.
OutputFormat* ChooseFormat(const MediaCatalogue& catalogue, const std::string& name,
                           std::string& error);

// The preset of `format` named `name`, or the format's default preset when no name is given;
// null with `error` naming the close matches, or saying that the format has no preset.
const Preset* ChoosePreset(const OutputFormat& format, const std::optional<std::string>& name,
                           std::string& error);

}  // namespace pellumar::cli
