/*
 * Keeps edits to a category's preset lists in private copies until Commit moves them into the
 * catalogue. Open makes a format's copy; the row edits find it through Find and do nothing without
 * one, while Append opens the list itself. The default is held as a pointer to a preset, not as a
 * row, so adding and swapping need no correction, but code that destroys presets has to set it
 * anew. ResetAll works on the catalogue directly.
 */
#include "core/catalog/PresetsDraft.h"

#include <algorithm>
#include <functional>

#include "core/catalog/FormatGroup.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"

namespace pellumar {

// One format's list. defaultPreset points at an object owned by `presets`; the objects stay where
// they are when the vector grows or is reordered, so the pointer survives that.
struct PresetsDraft::Working {
    OutputFormat* format = nullptr;
    std::vector<std::unique_ptr<Preset>> presets;
    const Preset* defaultPreset = nullptr;  // null only when the list is empty

    bool Has(int row) const { return row >= 0 && row < static_cast<int>(presets.size()); }
    int DefaultRow() const
    {
        for (std::size_t row = 0; row < presets.size(); ++row) {
            if (presets[row].get() == defaultPreset)
                return static_cast<int>(row);
        }
        return -1;
    }
    // The list takes `list`, with the preset at `defaultRow` (the first when out of range) as
    // its default.
    void Take(std::vector<std::unique_ptr<Preset>> list, int defaultRow)
    {
        // This destroys the old presets, so the old defaultPreset must not be used until it is set
        // below.
        presets = std::move(list);
        if (!Has(defaultRow))
            defaultRow = 0;
        defaultPreset =
            presets.empty() ? nullptr : presets[static_cast<std::size_t>(defaultRow)].get();
    }
};

PresetsDraft::PresetsDraft(FormatGroup& group) : m_group(group) {}

// Defined here because destroying m_lists needs the full Working type, which the header only
// declares.
PresetsDraft::~PresetsDraft() = default;

PresetsDraft::Working* PresetsDraft::Find(const OutputFormat& format) const
{
    for (const auto& list : m_lists) {
        if (list->format == &format)
            return list.get();
    }
    return nullptr;
}

bool PresetsDraft::Open(const OutputFormat& format)
{
    if (Find(format) != nullptr)
        return true;
    for (const auto& member : m_group.Formats()) {
        if (member.get() != &format)
            continue;
        auto list = std::make_unique<Working>();
        // The parameter is const; the group's own member gives the writable pointer that Commit
        // needs.
        list->format = member.get();
        std::vector<std::unique_ptr<Preset>> copies;
        for (const auto& preset : member->Presets())
            copies.push_back(preset->Copy());
        list->Take(std::move(copies), member->DefaultPreset());
        m_lists.push_back(std::move(list));
        return true;
    }
    return false;
}

int PresetsDraft::Count(const OutputFormat& format) const
{
    const Working* list = Find(format);
    return list != nullptr ? static_cast<int>(list->presets.size()) : 0;
}

const Preset* PresetsDraft::At(const OutputFormat& format, int row) const
{
    const Working* list = Find(format);
    return list != nullptr && list->Has(row) ? list->presets[static_cast<std::size_t>(row)].get()
                                             : nullptr;
}

int PresetsDraft::DefaultRow(const OutputFormat& format) const
{
    const Working* list = Find(format);
    return list != nullptr ? list->DefaultRow() : -1;
}

int PresetsDraft::Insert(const OutputFormat& format, int row, std::unique_ptr<Preset> preset)
{
    Working* list = Find(format);
    if (list == nullptr || preset == nullptr)
        return -1;
    // In a list of 3, row 9 becomes 3 (the end) and row -2 becomes 0.
    row = std::clamp(row, 0, static_cast<int>(list->presets.size()));
    const Preset* inserted = preset.get();
    list->presets.insert(list->presets.begin() + row, std::move(preset));
    if (list->defaultPreset == nullptr)
        list->defaultPreset = inserted;
    return row;
}

void PresetsDraft::Remove(const OutputFormat& format, std::vector<int> rows)
{
    Working* list = Find(format);
    if (list == nullptr)
        return;
    // Going from the highest row down keeps the rows still to come valid, and dropping repeats
    // stops a second pass from erasing the neighbour that moved up: 1, 3, 1 becomes 3, 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (!list->Has(row))
            continue;
        const std::size_t index = static_cast<std::size_t>(row);
        // Checked before the erase, which destroys the preset. With A B C D, default B and rows 1
        // and 2, C goes first, then B, and D, now at index 1, becomes the default.
        const bool wasDefault = list->presets[index].get() == list->defaultPreset;
        list->presets.erase(list->presets.begin() + row);
        if (wasDefault) {
            // The preset that takes the default's place (the new last one at the end).
            list->defaultPreset =
                list->presets.empty()
                    ? nullptr
                    : list->presets[std::min(index, list->presets.size() - 1)].get();
        }
    }
}

void PresetsDraft::Replace(const OutputFormat& format, int row, const Preset& preset)
{
    Working* list = Find(format);
    if (list == nullptr || !list->Has(row))
        return;
    // The favourite mark is the list's: an edit of the settings keeps it.
    Preset& kept = *list->presets[static_cast<std::size_t>(row)];
    // The assignment below writes into the existing object, so a default preset stays the default;
    // the mark is saved first because it may be overwritten.
    const bool favorite = kept.IsFavorite();
    kept = preset;
    kept.SetFavorite(favorite);
}

// The owning pointers change places, not the presets, so the default moves along with its preset.
void PresetsDraft::Swap(const OutputFormat& format, int row, int other)
{
    Working* list = Find(format);
    if (list != nullptr && list->Has(row) && list->Has(other))
        std::swap(list->presets[static_cast<std::size_t>(row)],
                  list->presets[static_cast<std::size_t>(other)]);
}

void PresetsDraft::SetDefault(const OutputFormat& format, int row)
{
    Working* list = Find(format);
    if (list != nullptr && list->Has(row))
        list->defaultPreset = list->presets[static_cast<std::size_t>(row)].get();
}

void PresetsDraft::SetFavorite(const OutputFormat& format, int row, bool favorite)
{
    Working* list = Find(format);
    if (list != nullptr && list->Has(row))
        list->presets[static_cast<std::size_t>(row)]->SetFavorite(favorite);
}

void PresetsDraft::Reset(const OutputFormat& format)
{
    if (Working* list = Find(format))
        list->Take(list->format->MakeFactoryPresets(), list->format->FactoryDefaultPreset());
}

bool PresetsDraft::Append(ImportedPresets& imported)
{
    if (imported.format == nullptr || !Open(*imported.format))
        return false;
    // Count is asked anew each time, so the presets keep their order at the end. The default stays
    // as it is unless the list was empty.
    for (auto& preset : imported.presets)
        Insert(*imported.format, Count(*imported.format), std::move(preset));
    imported.presets.clear();
    return true;
}

ExportList PresetsDraft::Export(const OutputFormat& format, const std::vector<int>& rows) const
{
    ExportList out;
    const Working* list = Find(format);
    if (list == nullptr)
        return out;
    out.format = list->format;
    // Walking the list makes order and repeats in `rows` irrelevant: with default row 3 and rows
    // 3, 1 the export holds rows 1 and 3, and its default is 1. The draft still owns the exported
    // presets.
    for (std::size_t row = 0; row < list->presets.size(); ++row) {
        if (!rows.empty() &&
            std::find(rows.begin(), rows.end(), static_cast<int>(row)) == rows.end())
            continue;
        if (list->presets[row].get() == list->defaultPreset)
            out.defaultPreset = static_cast<int>(out.presets.size());
        out.presets.push_back(list->presets[row].get());
    }
    return out;
}

void PresetsDraft::AddNames(PresetNamesByFormat& names) const
{
    for (const auto& format : m_group.Formats()) {
        std::vector<std::string>& list = names[format.get()];
        list.clear();
        const Working* working = Find(*format);
        const auto& presets = working != nullptr ? working->presets : format->Presets();
        for (const auto& preset : presets)
            list.push_back(preset->settings().name.str());
    }
}

void PresetsDraft::Commit()
{
    for (const auto& list : m_lists) {
        // Must come before the move below, which empties the list DefaultRow searches. An empty
        // list gives -1, which is stored as 0.
        const int defaultRow = std::max(0, list->DefaultRow());
        list->format->Presets() = std::move(list->presets);
        list->format->SetDefaultPreset(defaultRow);
    }
    m_lists.clear();
}

void PresetsDraft::ResetAll()
{
    // Dropped so that a later Commit cannot put old edits over the built-in presets.
    m_lists.clear();
    for (const auto& format : m_group.Formats())
        format->LoadFactoryPresets();
}

}  // namespace pellumar
