#pragma once

#include <memory>
#include <vector>

#include "core/catalog/PresetExchange.h"

namespace pellumar {

class FormatGroup;
class OutputFormat;
class Preset;

// The presets manager's working lists of one category: for each format it has opened, copies
// of the format's presets and which of them is the default, edited (added, removed, moved,
// made the default, marked as favourites, replaced by the built-in presets, appended to by an
// import) without touching the catalogue. Commit gives every opened format its working list;
// a draft dropped without Commit leaves the catalogue as it was. ResetAll is the exception: it
// replaces the category's presets in the catalogue at once.
//
// The default follows its preset wherever presets are added, removed or moved; when the
// default itself is removed, the preset that takes its place (or the new last one) becomes the
// default. An empty list has no default (-1); the first preset added to it becomes the default.
//
// Rows are positions in a format's working list; a format the draft has not opened has none.
// Threads: one thread at a time. The group must outlive the draft.
class PresetsDraft {
public:
    explicit PresetsDraft(FormatGroup& group);
    ~PresetsDraft();
    PresetsDraft(const PresetsDraft&) = delete;
    PresetsDraft& operator=(const PresetsDraft&) = delete;

    FormatGroup& Group() const { return m_group; }

    // Makes the working list of `format` (copies of the catalogue's presets and its default)
    // unless it has one. False, changing nothing, when the format is not one of the category.
    bool Open(const OutputFormat& format);
    bool IsOpen(const OutputFormat& format) const { return Find(format) != nullptr; }

    // The opened format's working list; 0 and -1 for a format not opened.
    int Count(const OutputFormat& format) const;
    const Preset* At(const OutputFormat& format, int row) const;
    int DefaultRow(const OutputFormat& format) const;

    // The edits of an opened format; each does nothing for a row out of range or a format not
    // opened. Insert puts `preset` at `row` (clamped to the list) and returns where it went, or
    // -1 when the format is not opened.
    int Insert(const OutputFormat& format, int row, std::unique_ptr<Preset> preset);
    // Removes the rows (in any order, each once).
    void Remove(const OutputFormat& format, std::vector<int> rows);
    // The row takes the settings of `preset` and keeps its favourite mark.
    void Replace(const OutputFormat& format, int row, const Preset& preset);
    void Swap(const OutputFormat& format, int row, int other);
    void SetDefault(const OutputFormat& format, int row);
    void SetFavorite(const OutputFormat& format, int row, bool favorite);
    // The format's working list becomes its built-in presets, with the built-in default.
    void Reset(const OutputFormat& format);
    // Appends the imported presets to their format's working list (opening it); false when
    // the format is not one of the category. The presets are taken.
    bool Append(ImportedPresets& imported);

    // What an export of `format` writes: the presets of `rows` (every row when empty), in
    // order, with the default's position among them (0 when it is not among them).
    ExportList Export(const OutputFormat& format, const std::vector<int>& rows) const;
    // Sets, for every format of the category, the names its working list holds (the
    // catalogue's list for a format not opened).
    void AddNames(PresetNamesByFormat& names) const;

    // Gives every opened format its working list as its preset list and the working default as
    // its default preset; the draft then holds no working list.
    void Commit();
    // Every format of the category gets its built-in presets and default preset in the
    // catalogue, at once; the working lists are dropped.
    void ResetAll();

private:
    struct Working;

    Working* Find(const OutputFormat& format) const;

    FormatGroup& m_group;
    std::vector<std::unique_ptr<Working>> m_lists;
};

}  // namespace pellumar
