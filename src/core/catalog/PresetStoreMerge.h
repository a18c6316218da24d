#pragma once

#include <vector>

#include "core/catalog/PresetSettings.h"

namespace pellumar {

class MediaCatalogue;

// What the preset store holds, as plain records: every format's presets and default, every
// category's default format and the default category, in catalogue order. Two states of the
// store (as read at start, as the program has it now, as another program wrote it since) are
// compared and merged in this form.
struct FormatRecords {
    std::vector<PresetSettings> presets;
    int defaultPreset = 0;
};

struct CatalogueRecords {
    int defaultGroup = 0;
    std::vector<int> groupDefaults;      // one per category
    std::vector<FormatRecords> formats;  // one per format, MediaCatalogue::Formats() order
};

// The records of `catalogue` now.
CatalogueRecords RecordsOf(const MediaCatalogue& catalogue);

// Puts `records` (of a catalogue of the same categories and formats) into `catalogue`: the
// lists whose records differ are made anew, the others keep their presets.
void ApplyRecords(MediaCatalogue& catalogue, const CatalogueRecords& records);

// A three-way merge: `base` is the store as it was read, `ours` what this program made of it,
// `theirs` what another program wrote since. Nobody's change is lost:
//  - a list changed on one side only is taken from that side whole (order and default too);
//  - a list changed on both sides is ours (with our adds, edits, deletes and order), less the
//    presets they deleted, plus the presets they added, each placed after the preset it follows
//    in their list. A preset is one record (name, favourite and every value): an edit is the
//    old record gone and a new one come, so a preset both sides edited is kept in both forms,
//    and one both sides added alike is kept once. A preset of theirs that joins under a name
//    the list holds already gets a name of its own (PresetNameSet);
//  - a default (a list's preset, a category's format, the category) changed by them and not
//    by us is theirs; otherwise ours, or theirs when they deleted our default preset.
CatalogueRecords MergeRecords(const CatalogueRecords& base, const CatalogueRecords& ours,
                              const CatalogueRecords& theirs);

}  // namespace pellumar
