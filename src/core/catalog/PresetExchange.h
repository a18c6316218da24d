#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/catalog/PresetStore.h"

namespace pellumar {

class MediaCatalogue;
class OutputFormat;
class Preset;

// Presets sent from one user to another: files in the preset store's own form (a whole
// Presets.xml is one too). Plain data in and out; the caller owns its lists and decides when
// what comes back joins them. Not thread-safe: call on the thread that owns the catalogue.

// The presets of one format to be written: a window's working copy or the catalogue's list,
// all of it or the chosen rows.
struct ExportList {
    const OutputFormat* format = nullptr;
    // Presets of `format`, in the order they are written; others are passed over.
    std::vector<const Preset*> presets;
    int defaultPreset = 0;  // written as the format's "Default"; an import does not read it
};

struct PresetExport {
    PresetWriteResult result = PresetWriteResult::Failed;
    std::size_t presets = 0;  // how many were written
    std::string error;        // for Refused and Failed, naming the file
};

// Writes `lists` to `path` in the store's form, under the catalogue's identity, categories
// and formats in catalogue order (formats the catalogue does not have are passed over).
// The path's rules are the store's: a missing or empty file, or a presets file of this program,
// is written through a temporary file and a rename; through a link, the link's target. A
// folder, FIFO, device or socket, and a file of anything else, is refused and left as it is,
// and so is the catalogue's own store (StoreInUseAt). Asking before an existing presets file
// is replaced is the front end's part.
PresetExport ExportPresets(const MediaCatalogue& catalogue, const std::string& path,
                           std::span<const ExportList> lists);

// The catalogue's store (its per-user or chosen file, or the program folder's) when `path`
// leads to the same file (SameExistingFile), else empty.
std::string StoreInUseAt(const MediaCatalogue& catalogue, const std::string& path);

// The names each format's list holds already, for the names of imported presets.
using PresetNamesByFormat = std::unordered_map<const OutputFormat*, std::vector<std::string>>;

// Every format's preset names in the catalogue.
PresetNamesByFormat CatalogueNames(const MediaCatalogue& catalogue);

// New presets for one format's list, to be appended to it.
struct ImportedPresets {
    OutputFormat* format = nullptr;
    std::vector<std::unique_ptr<Preset>> presets;
};

struct PresetImport {
    std::string error;  // why the file was refused, naming it; empty when it was read
    std::vector<ImportedPresets> formats;  // in the order the file first names them
    std::size_t added = 0;
    std::size_t unknownFormat = 0;  // in a format (or category) the catalogue does not have
    std::size_t unknownCodec = 0;   // a codec key the format does not offer
    std::size_t badValue = 0;       // a required part missing, or a value the codec does not take
    std::size_t overLimit = 0;      // beyond kMaxPresetsPerFormat in their format's list
    // Taken under a name with its unprintable parts replaced (PrintablePresetName).
    std::size_t renamed = 0;

    std::size_t Skipped() const { return unknownFormat + unknownCodec + badValue + overLimit; }
};

// A format's list takes no more presets than this by import.
inline constexpr std::size_t kMaxPresetsPerFormat = 1000;

// Reads the presets file at `path` (the store's rules: a regular file of this program's
// identity) and makes, for every format of the catalogue that it names, new presets in file
// order. A preset is taken when its codec keys name codecs of its format and each value is
// "Auto" (0, or 0 and 0) or one its codec takes (a listed value, or within the free bounds of
// a free setting); the format's own built-in presets are always taken, whatever they hold.
// Control characters and bytes that are not UTF-8 in names are replaced, and empty names
// filled, by PrintablePresetName (counted in `renamed`); then names are cut to 63 bytes and
// made unique against `existing` and each other (PresetNameSet);
// favourite bits are cleared. A list holding kMaxPresetsPerFormat presets (counting `existing`)
// takes no more. Everything else is skipped and counted. A file that is not a presets file of
// this program gives `error` and nothing else.
PresetImport ImportPresets(const MediaCatalogue& catalogue, const std::string& path,
                           const PresetNamesByFormat& existing);

// One line for the user: "Imported 3 presets, skipped 2 (1 of an unknown format, 1 with a value
// its codec does not take)."; only the reasons that occurred are named. Renamed presets are
// told after the count: "Imported 3 presets (1 renamed: its name was empty or held ...)".
std::string ImportSummary(const PresetImport& import);

}  // namespace pellumar
