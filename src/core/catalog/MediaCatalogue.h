#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/FormatGroup.h"
#include "core/catalog/PresetStore.h"

namespace pellumar {

// The catalogue of output formats in their five categories, with their presets, defaults,
// favourites and the output page's selection memory. One per program; built at start-up and
// written back to its store by its owner at exit (SavePresets). Groups, formats and codecs
// never change after the build; preset lists, defaults and selection memory do.
// Not thread-safe: used from one thread, and not changed while a conversion run lasts.
class MediaCatalogue {
public:
    static constexpr std::uint32_t kOffersFavorites = 1;

    // `factoryName` is the program's identity, written to the store and compared on loading.
    explicit MediaCatalogue(std::string factoryName);
    MediaCatalogue(const MediaCatalogue&) = delete;
    MediaCatalogue& operator=(const MediaCatalogue&) = delete;

    // Creates the groups and formats, then fills the preset lists from the store, or with the
    // built-in presets when the store cannot be used. The store is first checked
    // (CheckPresetStore): an unusable per-user store is renamed aside, a chosen one is refused;
    // StoreCheck() tells what happened. The program folder's store is read only while no
    // per-user file exists. Always succeeds.
    bool BuildCatalogue(const PresetStoreLocation& store);

    // Writes the store to the location's per-user (or chosen) path, atomically, unless the
    // check at build time found that the path must be left alone, or nothing changed since the
    // store was read or last written (the file then keeps its bytes and its time).
    // @retval true the file holds the catalogue
    bool SavePresets();

    const std::string& FactoryName() const { return m_factoryName; }
    std::uint32_t Flags() const { return m_flags; }
    const PresetStoreLocation& StoreLocation() const { return m_store; }
    PresetLoadResult LoadResult() const { return m_loadResult; }
    // What the build found at the store's path; its notice is for the user.
    const PresetStoreCheck& StoreCheck() const { return m_storeCheck; }
    // A chosen store that holds something else than a presets store: the front end refuses it.
    bool StoreRefused() const;

    std::vector<std::unique_ptr<FormatGroup>>& Groups() { return m_groups; }
    const std::vector<std::unique_ptr<FormatGroup>>& Groups() const { return m_groups; }
    int DefaultGroup() const { return m_defaultGroup; }
    void SetDefaultGroup(int index) { m_defaultGroup = index; }

    // Selection memory of the output settings page.
    int CurrentTab() const { return m_currentTab; }
    void SetCurrentTab(int index) { m_currentTab = index; }
    int CurrentFavorite() const { return m_currentFavorite; }
    void SetCurrentFavorite(int index) { m_currentFavorite = index; }

    // Every format in catalogue order.
    std::vector<OutputFormat*> Formats() const;
    // The format with this display name (exact), or null.
    OutputFormat* FindFormat(std::string_view displayName) const;

private:
    std::string m_factoryName;
    std::uint32_t m_flags = 0;
    std::vector<std::unique_ptr<FormatGroup>> m_groups;
    int m_defaultGroup = 0;
    PresetStoreLocation m_store;
    PresetLoadResult m_loadResult = PresetLoadResult::Missing;
    PresetStoreCheck m_storeCheck;
    std::string m_storedXml;  // what the store's file holds, as PresetsToXml would write it
    int m_currentTab = 0;
    int m_currentFavorite = 0;
};

}  // namespace pellumar
