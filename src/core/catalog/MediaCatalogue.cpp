/*
 * Builds the catalogue from the constant format table, fills its presets from a store and writes
 * them back merged with what the disk holds by then. A build ends with up to two snapshots: the
 * store's text, by which SavePresets tells whether anything changed, and the records, the common
 * base of a merge. A successful write renews both, so they must be kept in step. SavePresets
 * depends on the location and check result that BuildCatalogue keeps, so the build comes first.
 */
#include "core/catalog/MediaCatalogue.h"

#include "core/catalog/FormatTable.h"
#include "core/catalog/PresetStoreReader.h"

namespace pellumar {

MediaCatalogue::MediaCatalogue(std::string factoryName) : m_factoryName(std::move(factoryName)) {}

void MediaCatalogue::BuildFormats()
{
    m_flags |= kOffersFavorites;
    // Destroys any earlier formats, so pointers handed out by Formats() or FindFormat() do not
    // outlive a rebuild.
    m_groups.clear();
    for (std::string_view name : FormatGroupNames())
        m_groups.push_back(std::make_unique<FormatGroup>(name));
    // `row.group` is used as an index unchecked: the groups must exist by now, and each row's
    // value must be below the number of group names.
    for (const FormatRow& row : FormatTable())
        m_groups[row.group]->Formats().push_back(std::make_unique<OutputFormat>(row));
}

bool MediaCatalogue::BuildCatalogue(const PresetStoreLocation& store)
{
    BuildFormats();
    m_store = store;
    m_storeCheck = {};
    // Stays empty unless the per-user store loads, so presets from the fallback or the built-in
    // ones differ from it and the next save goes on to write.
    m_storedXml.clear();
    m_loadResult = PresetLoadResult::Missing;
    if (!m_store.userPath.empty()) {
        // The check reads the file once and the presets come from what it read: a file that
        // changes meanwhile cannot be judged by one reading and loaded from another.
        PresetStoreReader reader;
        m_storeCheck = CheckPresetStore(reader, m_store.userPath, m_factoryName, m_store.chosen);
        m_loadResult = m_storeCheck.result;
        if (m_loadResult == PresetLoadResult::Loaded) {
            LoadOpenedPresets(*this, reader);
            m_storedXml = PresetsToXml(*this);
        }
    }
    if (m_loadResult == PresetLoadResult::Missing && !m_store.fallbackPath.empty())
        m_loadResult = LoadPresets(*this, m_store.fallbackPath);
    if (m_loadResult != PresetLoadResult::Loaded) {
        for (OutputFormat* format : Formats())
            format->LoadFactoryPresets();
    }
    // Taken whatever the source, so built-in presets count as the base and not as this catalogue's
    // own additions.
    m_storedRecords = RecordsOf(*this);
    return true;
}

bool MediaCatalogue::LockStore(const PresetStoreLocation& store, std::string& why)
{
    return m_lock.Acquire(store.userPath, &why);
}

bool MediaCatalogue::StoreRefused() const
{
    return m_store.chosen && (m_storeCheck.result == PresetLoadResult::Unusable ||
                              m_storeCheck.result == PresetLoadResult::NotAFile);
}

bool MediaCatalogue::SavePresets(std::string* why)
{
    const auto fail = [why](std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return false;
    };
    if (m_store.userPath.empty())
        return fail("has no place: no data folder is known");
    if (!m_storeCheck.writable)
        return fail("is left as it is");
    // Without changes here the disk is not even read, and another program's newer store stays
    // untouched.
    if (PresetsToXml(*this) == m_storedXml)
        return true;
    // The lock is held from the read of what is on disk now to the rename of the new file.
    PresetStoreLock lock;
    // A lock already held through LockStore is not acquired a second time.
    if (!m_lock.Held() && !lock.Acquire(m_store.userPath, why))
        return false;
    if (!MergeStoreChanges(why))
        return false;
    // Rendered again because the merge may have changed the lists since the comparison above.
    std::string xml = PresetsToXml(*this);
    std::string reason;
    if (WritePresetsText(m_store.userPath, xml, m_factoryName, &reason) !=
        PresetWriteResult::Written)
        return fail(reason);
    m_storedXml = std::move(xml);
    m_storedRecords = RecordsOf(*this);
    return true;
}

bool MediaCatalogue::MergeStoreChanges(std::string* why)
{
    // A scratch catalogue needs its formats, but no presets, before the load can fill it.
    MediaCatalogue disk(m_factoryName);
    disk.BuildFormats();
    std::string reason;
    switch (LoadPresets(disk, m_store.userPath, &reason)) {
        case PresetLoadResult::Loaded:
            break;
        case PresetLoadResult::Missing:
            return true;  // nothing of another program's to keep
        case PresetLoadResult::Unusable:
        case PresetLoadResult::NotAFile:
            if (why != nullptr)
                *why = reason;
            return false;
    }
    // Unchanged since the read, the disk's records are the base, and the merge gives ours.
    ApplyRecords(*this, MergeRecords(m_storedRecords, RecordsOf(*this), RecordsOf(disk)));
    return true;
}

std::vector<OutputFormat*> MediaCatalogue::Formats() const
{
    std::vector<OutputFormat*> formats;
    for (const auto& group : m_groups) {
        for (const auto& format : group->Formats())
            formats.push_back(format.get());
    }
    return formats;
}

OutputFormat* MediaCatalogue::FindFormat(std::string_view displayName) const
{
    for (OutputFormat* format : Formats()) {
        if (format->DisplayName() == displayName)
            return format;
    }
    return nullptr;
}

}  // namespace pellumar
