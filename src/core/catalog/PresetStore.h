#pragma once

#include <string>
#include <string_view>

namespace pellumar {

class MediaCatalogue;
class PresetStoreReader;

// Where the preset store lives: read from the per-user file, or from the program folder's
// Presets.xml while no per-user file exists yet; always written to the per-user file.
struct PresetStoreLocation {
    std::string userPath;
    std::string fallbackPath;
    // The user named this file as the store (instead of the per-user one). A chosen file that
    // holds anything but a presets store is refused: never read, renamed or replaced.
    bool chosen = false;
};

// The standard location: $XDG_DATA_HOME/Korvane/Drennick/Presets.xml, with Presets.xml of
// `programFolder` as the first-run fallback.
PresetStoreLocation DefaultPresetStoreLocation(const std::string& programFolder);

enum class PresetLoadResult {
    Loaded,    // a presets store of this program: its root and identity are accepted
    Missing,   // nothing at the path, or an empty file: no store yet
    Unusable,  // a regular file (or a link to one) that is not a presets store of this program
    NotAFile,  // a folder, FIFO, device or socket, or a link to one or to nothing
};

// What `path` holds for a program of identity `factoryName`, judged as LoadPresets judges it;
// changes nothing. For Unusable and NotAFile, `why` (when given) says what is wrong
// ("is a FIFO", "is not well-formed XML", ...).
PresetLoadResult ProbePresets(const std::string& path, std::string_view factoryName,
                              std::string* why = nullptr);

// Fills the preset lists of a freshly built catalogue from the store at `path`. Anything but
// Loaded leaves the catalogue untouched. Presets that are incomplete or whose codec keys do not
// resolve are dropped silently; names the catalogue does not have are passed over. Numbers are
// read whole, never wrapped: a negative one, one beyond 32 bits, or a size or frame rate with
// one number 0 or negative reads as its codec's default. (Other values the codec does not allow
// give its default when the preset is applied.) A format the file has no element for (one
// of a category newer than the first stores, OutputFormat::AddedLater) gets its built-in
// presets; any other format the file leaves out keeps an empty list.
//
// The form's extension for codecs with constant quality: the "Video" element may hold
// "Quality" (0 = "Off", the bit rate applies), "Speed" (a step of the codec's scale, 0 = its
// default) and "TenBit" (0 or 1). They are written only for codecs that have them, and read
// as 0 when missing, so that stores without them read as before and a reader that does not
// know them reads everything else unchanged.
PresetLoadResult LoadPresets(MediaCatalogue& catalogue, const std::string& path,
                             std::string* why = nullptr);
// The same from a reader that has opened a store already (Open gave Loaded), so that a store
// checked at start-up is read from disk only once.
void LoadOpenedPresets(MediaCatalogue& catalogue, const PresetStoreReader& reader);

// What start-up makes of the store at `path` before reading it.
struct PresetStoreCheck {
    PresetLoadResult result = PresetLoadResult::Missing;  // what the path held
    std::string notice;    // for the user, naming the file; empty when there is nothing to say
    bool writable = true;  // false: the path must be left as it is for the whole run
};

// Checks the store at `path`. A per-user store that is a file but no presets store is renamed
// aside to "<path>.bak" (or "<path>.bak.1", ... when that name is taken, so no earlier copy is
// lost); the path then holds no store and may be written. A chosen store in that state, and any
// store that is not a regular file, is left as it is and not writable. The notice says which of
// these happened.
PresetStoreCheck CheckPresetStore(const std::string& path, std::string_view factoryName,
                                  bool chosen);
// The same with the file opened by `reader`, which holds the store when the result is Loaded
// (for LoadOpenedPresets).
PresetStoreCheck CheckPresetStore(PresetStoreReader& reader, const std::string& path,
                                  std::string_view factoryName, bool chosen);

// The store document of the catalogue: every format's presets, defaults and favourites.
std::string PresetsToXml(const MediaCatalogue& catalogue);

enum class PresetWriteResult {
    Written,
    Refused,  // the path holds something other than a presets store or an empty file
    Failed,   // the file could not be written; the old one is left whole
};

// Writes `xml` as the store at `path` when the path holds no store yet or a presets store of
// `factoryName`: atomically (a temporary file beside the file, then a rename), creating the
// folder when needed. Through a symbolic link the link's target is replaced and the link stays.
// Anything else at the path (a FIFO, a device, a folder, a video) is refused and left untouched.
// For Refused and Failed, `why` (when given) says what is wrong, to follow the file's name.
PresetWriteResult WritePresetsText(const std::string& path, std::string_view xml,
                                   std::string_view factoryName, std::string* why = nullptr);

// WritePresetsText of PresetsToXml(catalogue) with the catalogue's identity.
PresetWriteResult WritePresets(const MediaCatalogue& catalogue, const std::string& path);

}  // namespace pellumar
