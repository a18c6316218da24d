/*
 * Builds the groups and formats from constant tables, fills their presets from the first source
 * that loads (the per-user store, then the program folder's store, then the built-in rows), and
 * writes them back only when their XML text has changed. BuildCatalogue has to run before the
 * rest: it sets the path, the check result and the reference text that SavePresets relies on.
 */
#include "core/catalog/MediaCatalogue.h"

#include "core/catalog/FormatTable.h"

namespace pellumar {

MediaCatalogue::MediaCatalogue(std::string factoryName) : m_factoryName(std::move(factoryName)) {}

bool MediaCatalogue::BuildCatalogue(const PresetStoreLocation& store)
{
    m_flags |= kOffersFavorites;
    m_groups.clear();
    for (std::string_view name : FormatGroupNames())
        m_groups.push_back(std::make_unique<FormatGroup>(name));
    // Row order becomes display order, and row.group has to be below the number of names pushed
    // above.
    for (const FormatRow& row : FormatTable())
        m_groups[row.group]->Formats().push_back(std::make_unique<OutputFormat>(row));

    m_store = store;
    m_storeCheck = {};
    m_storedXml.clear();
    m_loadResult = PresetLoadResult::Missing;
    if (!m_store.userPath.empty()) {
        m_storeCheck = CheckPresetStore(m_store.userPath, m_factoryName, m_store.chosen);
        m_loadResult = m_storeCheck.result;
        if (m_loadResult == PresetLoadResult::Loaded) {
            m_loadResult = LoadPresets(*this, m_store.userPath);
            // The reference text is written anew from the loaded presets, not taken from the file,
            // so a mere difference in layout does not count as a change when SavePresets compares.
            if (m_loadResult == PresetLoadResult::Loaded)
                m_storedXml = PresetsToXml(*this);
            else
                m_storeCheck.writable = false;  // changed since the check: leave it alone
        }
    }
    // Any result other than Missing skips this store and leads to the built-in presets.
    if (m_loadResult == PresetLoadResult::Missing && !m_store.fallbackPath.empty())
        m_loadResult = LoadPresets(*this, m_store.fallbackPath);
    if (m_loadResult != PresetLoadResult::Loaded) {
        for (OutputFormat* format : Formats())
            format->LoadFactoryPresets();
    }
    return true;
}

bool MediaCatalogue::StoreRefused() const
{
    return m_store.chosen && (m_storeCheck.result == PresetLoadResult::Unusable ||
                              m_storeCheck.result == PresetLoadResult::NotAFile);
}

bool MediaCatalogue::SavePresets()
{
    if (m_store.userPath.empty() || !m_storeCheck.writable)
        return false;
    std::string xml = PresetsToXml(*this);
    if (xml == m_storedXml)
        return true;
    if (WritePresetsText(m_store.userPath, xml, m_factoryName) != PresetWriteResult::Written)
        return false;
    // Updated only after a successful write, so a failed save is tried again next time.
    m_storedXml = std::move(xml);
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
