/*
 * Turns the preset store into plain records, merges two changed states against their common base
 * and puts the result back. MergeRecords pairs formats by position and hands each triple to
 * MergeList, which counts text keys to decide how many copies of a record survive, takes the order
 * from our list and slots in what they added. RecordsOf and ApplyRecords walk groups and formats
 * in the same order; position alone links a record to its format, so both walks must change
 * together.
 */
#include "core/catalog/PresetStoreMerge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetNameSet.h"

namespace pellumar {

namespace {

// The whole record as one text, for comparing and counting records: the name, favourite bit,
// codec keys and every number.
std::string KeyOf(const PresetSettings& s)
{
    // The NUL after each text keeps name "ab" with key "c" apart from name "a" with key "bc". A
    // field left out here would let an edit of it go unnoticed by the merge.
    std::string key;
    for (const std::string_view text : {s.name.view(), s.audioKey.view(), s.videoKey.view()}) {
        key += text;
        key += '\0';
    }
    for (const std::int64_t number :
         {static_cast<std::int64_t>(s.flags), std::int64_t{s.sampleRate},
          std::int64_t{s.audioBitRate}, std::int64_t{s.channels}, std::int64_t{s.frameRateNum},
          std::int64_t{s.frameRateDen}, std::int64_t{s.videoBitRate}, std::int64_t{s.width},
          std::int64_t{s.height}, std::int64_t{s.quality}, std::int64_t{s.speed}}) {
        key += std::to_string(number);
        key += ',';
    }
    return key;
}

std::vector<std::string> KeysOf(const FormatRecords& list)
{
    std::vector<std::string> keys;
    keys.reserve(list.presets.size());
    for (const PresetSettings& preset : list.presets)
        keys.push_back(KeyOf(preset));
    return keys;
}

// The record the list's default names, when it names one.
std::optional<std::string> DefaultKey(const FormatRecords& list,
                                      const std::vector<std::string>& keys)
{
    if (list.defaultPreset < 0 || static_cast<std::size_t>(list.defaultPreset) >= keys.size())
        return std::nullopt;
    return keys[static_cast<std::size_t>(list.defaultPreset)];
}

// Order counts, as keys are compared one by one. The default is compared by record, not by index,
// so moving it between two identical copies is no change.
bool SameList(const FormatRecords& a, const std::vector<std::string>& aKeys, const FormatRecords& b,
              const std::vector<std::string>& bKeys)
{
    return aKeys == bKeys && DefaultKey(a, aKeys) == DefaultKey(b, bKeys);
}

// How many copies of one record the merged list holds: each side's change of the count is
// applied, and where both sides added (or both removed) copies, the larger change stands for
// both: the same preset imported on both sides is kept once.
int WantedCount(int base, int ours, int theirs)
{
    // With base 0 and one copy on each side both changes are +1, and the larger gives 1 instead of
    // 2. Base 1, ours 3 and theirs 0 change by +2 and -1, so 2 remain.
    const int ourChange = ours - base;
    const int theirChange = theirs - base;
    int wanted = base + ourChange + theirChange;
    if (ourChange > 0 && theirChange > 0)
        wanted = base + std::max(ourChange, theirChange);
    else if (ourChange < 0 && theirChange < 0)
        wanted = base + std::min(ourChange, theirChange);
    return std::max(wanted, 0);
}

struct Counts {
    int base = 0;
    int ours = 0;
    int theirs = 0;
};

// A preset chosen for the merged list. The pointers borrow from the input lists and from
// MergeList's key vectors, so both must stay unchanged while entries are in use.
struct Entry {
    const PresetSettings* record = nullptr;
    const std::string* key = nullptr;
    int ours = -1;  // its index in our list; -1 for a preset of theirs that joins
};

// Base A B, ours A B C and theirs A X B merge to A X B C: each record has room for one copy, ours
// are kept as A B C, and X joins after A.
FormatRecords MergeList(const FormatRecords& base, const FormatRecords& ours,
                        const FormatRecords& theirs)
{
    const std::vector<std::string> baseKeys = KeysOf(base);
    const std::vector<std::string> ourKeys = KeysOf(ours);
    const std::vector<std::string> theirKeys = KeysOf(theirs);
    if (SameList(ours, ourKeys, base, baseKeys))
        return theirs;
    if (SameList(theirs, theirKeys, base, baseKeys) || SameList(ours, ourKeys, theirs, theirKeys))
        return ours;

    std::unordered_map<std::string, Counts> counts;
    for (const std::string& key : baseKeys)
        ++counts[key].base;
    for (const std::string& key : ourKeys)
        ++counts[key].ours;
    for (const std::string& key : theirKeys)
        ++counts[key].theirs;
    std::unordered_map<std::string, int> room;  // copies still wanted of each record
    for (const auto& [key, count] : counts)
        room[key] = WantedCount(count.base, count.ours, count.theirs);

    // Ours, in our order, less the copies they deleted.
    std::vector<Entry> kept;
    std::unordered_map<std::string, std::vector<std::size_t>> keptAt;  // positions in `kept`
    for (std::size_t i = 0; i < ours.presets.size(); ++i) {
        int& left = room[ourKeys[i]];
        if (left <= 0)
            continue;
        --left;
        keptAt[ourKeys[i]].push_back(kept.size());
        kept.push_back({&ours.presets[i], &ourKeys[i], static_cast<int>(i)});
    }

    // Theirs that are new to ours join after the preset they follow in their list (a list's
    // start when none), so that a preset they edited stays about where it was.
    std::vector<std::vector<Entry>> joining(kept.size() + 1);
    std::unordered_map<std::string, std::size_t> seen;
    // Slot k comes before kept[k], and the extra last slot comes after them all; `after` is the
    // slot for the next preset that joins.
    std::size_t after = 0;
    for (std::size_t j = 0; j < theirs.presets.size(); ++j) {
        const std::string& key = theirKeys[j];
        // The nth copy in their list is paired with the nth copy kept. Base 1, ours 1 and theirs 3
        // give room for 3: the first pairs with ours and the other two join.
        const std::size_t occurrence = seen[key]++;
        const auto found = keptAt.find(key);
        if (found != keptAt.end() && occurrence < found->second.size()) {
            after = found->second[occurrence] + 1;
            continue;
        }
        // No room is left for a record we deleted and they kept, so it does not come back. Joining
        // leaves `after` alone, so presets that join in a row keep their order.
        int& left = room[key];
        if (left <= 0)
            continue;
        --left;
        joining[after].push_back({&theirs.presets[j], &key, -1});
    }

    std::vector<Entry> merged;
    for (std::size_t slot = 0; slot <= kept.size(); ++slot) {
        merged.insert(merged.end(), joining[slot].begin(), joining[slot].end());
        if (slot < kept.size())
            merged.push_back(kept[slot]);
    }

    // The default: theirs when only they chose another, else ours while it is still there.
    const std::optional<std::string> baseDefault = DefaultKey(base, baseKeys);
    const std::optional<std::string> ourDefault = DefaultKey(ours, ourKeys);
    const std::optional<std::string> theirDefault = DefaultKey(theirs, theirKeys);
    const auto position = [&merged](auto matches) -> std::optional<int> {
        for (std::size_t i = 0; i < merged.size(); ++i) {
            if (matches(merged[i]))
                return static_cast<int>(i);
        }
        return std::nullopt;
    };
    const auto theirPosition = [&]() -> std::optional<int> {
        if (!theirDefault)
            return std::nullopt;
        return position([&](const Entry& e) { return *e.key == *theirDefault; });
    };
    std::optional<int> defaultPreset;
    if (ourDefault == baseDefault && theirDefault != baseDefault)
        defaultPreset = theirPosition();
    // Matching by index finds the exact copy among equal records. This step is also reached when
    // their new default names no preset or did not survive the merge.
    if (!defaultPreset)
        defaultPreset = position([&](const Entry& e) { return e.ours == ours.defaultPreset; });
    if (!defaultPreset)
        defaultPreset = theirPosition();

    FormatRecords result;
    result.defaultPreset = defaultPreset.value_or(0);
    // All our names are taken before the first of theirs claims one, so the joining preset is the
    // one renamed, even where it stands ahead of ours in the list.
    std::vector<std::string> names;
    for (const Entry& entry : merged) {
        if (entry.ours >= 0)
            names.push_back(entry.record->name.str());
    }
    PresetNameSet taken(names);
    for (const Entry& entry : merged) {
        PresetSettings record = *entry.record;
        if (entry.ours < 0)
            record.name = taken.Claim(record.name.view());
        result.presets.push_back(record);
    }
    return result;
}

// With base 0, ours 0 and theirs 2 the result is 2; with ours 1 and theirs 2 it is 1, since our
// change wins over theirs.
int MergeNumber(int base, int ours, int theirs)
{
    return ours != base ? ours : theirs;
}

}  // namespace

CatalogueRecords RecordsOf(const MediaCatalogue& catalogue)
{
    CatalogueRecords records;
    records.defaultGroup = catalogue.DefaultGroup();
    for (const auto& group : catalogue.Groups()) {
        records.groupDefaults.push_back(group->DefaultFormat());
        for (const auto& format : group->Formats()) {
            FormatRecords& list = records.formats.emplace_back();
            list.defaultPreset = format->DefaultPreset();
            for (const auto& preset : format->Presets())
                list.presets.push_back(preset->settings());
        }
    }
    return records;
}

void ApplyRecords(MediaCatalogue& catalogue, const CatalogueRecords& records)
{
    catalogue.SetDefaultGroup(records.defaultGroup);
    // formatIndex runs on across the groups, to match the flat list RecordsOf builds, and is not
    // reset for each group.
    std::size_t groupIndex = 0;
    std::size_t formatIndex = 0;
    for (const auto& group : catalogue.Groups()) {
        if (groupIndex < records.groupDefaults.size())
            group->SetDefaultFormat(records.groupDefaults[groupIndex]);
        ++groupIndex;
        for (const auto& format : group->Formats()) {
            if (formatIndex >= records.formats.size())
                return;
            const FormatRecords& wanted = records.formats[formatIndex++];
            std::vector<std::string> now;
            for (const auto& preset : format->Presets())
                now.push_back(KeyOf(preset->settings()));
            // Rebuilding destroys the format's old Preset objects, so pointers to them end here,
            // while an equal list keeps its objects. A change of order alone also rebuilds.
            if (now != KeysOf(wanted)) {
                std::vector<std::unique_ptr<Preset>> presets;
                for (const PresetSettings& settings : wanted.presets) {
                    auto preset = std::make_unique<Preset>(*format);
                    preset->InitFromSettings(settings);
                    presets.push_back(std::move(preset));
                }
                format->Presets() = std::move(presets);
            }
            // Set after the list is in place, since the index counts in the new list, and set for
            // unchanged lists too, as their default may still differ.
            format->SetDefaultPreset(wanted.defaultPreset);
        }
    }
}

CatalogueRecords MergeRecords(const CatalogueRecords& base, const CatalogueRecords& ours,
                              const CatalogueRecords& theirs)
{
    CatalogueRecords merged;
    merged.defaultGroup = MergeNumber(base.defaultGroup, ours.defaultGroup, theirs.defaultGroup);
    // The result takes its shape from ours: a position missing in base or theirs cannot be
    // compared, so our value stands.
    for (std::size_t i = 0; i < ours.groupDefaults.size(); ++i) {
        const int ourDefault = ours.groupDefaults[i];
        merged.groupDefaults.push_back(
            i < base.groupDefaults.size() && i < theirs.groupDefaults.size()
                ? MergeNumber(base.groupDefaults[i], ourDefault, theirs.groupDefaults[i])
                : ourDefault);
    }
    for (std::size_t i = 0; i < ours.formats.size(); ++i) {
        merged.formats.push_back(
            i < base.formats.size() && i < theirs.formats.size()
                ? MergeList(base.formats[i], ours.formats[i], theirs.formats[i])
                : ours.formats[i]);
    }
    return merged;
}

}  // namespace pellumar
