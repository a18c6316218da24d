#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/FormatGroup.h"
#include "core/catalog/PresetStore.h"
#include "core/catalog/PresetStoreLock.h"
#include "core/catalog/PresetStoreMerge.h"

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
    // StoreCheck() tells what happened; the presets come from the reading the check made, so
    // the file is read once. The program folder's store is read only while no per-user file
    // exists. Always succeeds.
    bool BuildCatalogue(const PresetStoreLocation& store);

    // Writes the store to the location's per-user (or chosen) path, atomically, unless the
    // check at build time found that the path must be left alone, or nothing changed since the
    // store was read or last written (the file then keeps its bytes and its time).
    //
    // Another program may have written the store since it was read (the command line's
    // import while the window is open, a second window): the file is never written over
    // blindly. Under the store's lock (PresetStoreLock, taken here unless LockStore holds it),
    // the store is read again and this catalogue's own changes since the read (adds, edits,
    // deletes, order, defaults) are merged with the other program's (MergeRecords); the
    // catalogue then holds the merged lists, and that is what is written. A merge is sound
    // here because every change on either side is a change of whole preset records against a
    // common base: nothing either side added or changed is dropped, and what either side
    // deleted stays deleted. Preset lists may be made anew: whoever shows presets of the
    // catalogue must show them again.
    // @retval true the file holds the catalogue
    // @retval false with the reason in `why` (when given), to follow the store's name
    bool SavePresets(std::string* why = nullptr);

    // Takes the lock of the store at `store.userPath` (waiting while another program holds
    // it) and keeps it until the catalogue ends. For a front end that reads, changes and writes
    // the store in one go (the command line's import): called before BuildCatalogue, it keeps
    // every other writer out from the read to SavePresets. False with the reason in `why`, to
    // follow the store's name (a store that is not a file gets no lock).
    bool LockStore(const PresetStoreLocation& store, std::string& why);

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
    // Creates the groups and formats, with empty preset lists.
    void BuildFormats();
    // Under the store's lock: merges what another program wrote to the store since it was
    // read into this catalogue. False when the store now holds something that must not be
    // written over.
    bool MergeStoreChanges(std::string* why);

    std::string m_factoryName;
    std::uint32_t m_flags = 0;
    std::vector<std::unique_ptr<FormatGroup>> m_groups;
    int m_defaultGroup = 0;
    PresetStoreLocation m_store;
    PresetLoadResult m_loadResult = PresetLoadResult::Missing;
    PresetStoreCheck m_storeCheck;
    std::string m_storedXml;  // what the store's file holds, as PresetsToXml would write it
    CatalogueRecords m_storedRecords;  // the same as records: the base of a merge
    PresetStoreLock m_lock;            // held from LockStore on
    int m_currentTab = 0;
    int m_currentFavorite = 0;
};

}  // namespace pellumar
