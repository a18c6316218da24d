#pragma once

class QComboBox;
class QVariant;

namespace pellumar {

class MediaCatalogue;
class Preset;

// The item data that binds a list entry to its preset.
QVariant PresetItemData(Preset* preset);
// The preset of the entry at `position`, or null when the position is out of range.
Preset* ListedPreset(const QComboBox& list, int position);

// Fills `list` (emptied first, its signals blocked meanwhile) with every preset of the
// catalogue that is marked as favourite, walking the categories in catalogue order, each
// category's formats and each format's presets in order, so a format of two categories lists
// its favourites twice. An entry reads "%s (%s)\t%s": the format's name, its extension and the
// preset's name text without columns; its item data is the preset. Selects nothing.
// @return the first position of `keep`, or -1 when it is null or not listed
int FillFavoriteList(QComboBox& list, const MediaCatalogue& catalogue, const Preset* keep);

}  // namespace pellumar
