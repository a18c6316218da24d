#pragma once

#include <memory>
#include <string>

#include "core/app/RecentList.h"
#include "core/engine/JobCount.h"

class QSettings;

namespace pellumar {

// The user's preferences that outlive a run of the program, with the two recent lists. Loaded
// once at start-up and saved once at exit; in between the owners of the matching controls read
// and assign the fields directly, on the user-interface thread.
struct AppSettings {
    static constexpr std::size_t kRecentSlots = 20;

    bool keepOnTop = false;          // Settings/KeepOnTop
    std::string lastFolder;          // Recent/Folder
    bool includeSubfolders = false;  // Settings/IncludeSubfolders
    std::string defaultFilter;       // Settings/DefaultFilter
    RecentList recentFilters{kRecentSlots, RecentList::Compare::Bytes};  // Recent/Filters
    int filterIndex = 0;                                                 // Recent/FilterIndex
    bool sameAsInput = false;                                            // Settings/SameAsInput
    // Settings/KeepFolderStructure: scanned files keep their subfolders in the output folder.
    bool keepFolderStructure = true;
    bool overwrite = false;                                              // Settings/Overwrite
    RecentList recentFolders{kRecentSlots, RecentList::Compare::Paths};  // Recent/Folders
    int group = -1;                                                      // Recent/Group
    int format = -1;                                                     // Recent/Format
    int preset = -1;                                                     // Recent/Preset
    // Recent/PresetName: the name of the preset at `preset`, so that the choice survives a
    // reorder of the presets; where a preset of this name is listed it wins over the number.
    // Empty: the number alone (as in stores written before the name was kept).
    std::string presetName;
    bool autoClose = false;          // Settings/AutoClose
    bool autoShutdown = false;       // Settings/AutoShutdown
    bool openOutputFolder = false;   // not stored: lasts for this run of the program
    int volume = 50;                 // Settings/Volume
    bool mute = false;               // Settings/Mute
    bool disableScreenSaver = true;  // Settings/DisableScreenSaver
    bool keepTags = true;            // Settings/KeepTags: outputs get their sources' tags
    // Items the window converts at once: kAutoJobs (0, "Auto") or 1 to kMaxJobs.
    int simultaneousConversions = kAutoJobs;                 // Settings/SimultaneousConversions
    std::string supportAddress = "support@korvane.example";  // Settings/SupportAddress
    std::string webAddress = "https://www.korvane.example/drennick/";  // Settings/WebSite
    // Settings/Loudness: the loudness target of a run in LUFS, 0 for off (a value outside
    // -70 to -5 reads as off); Settings/LoudnessAlbum: one gain per folder of inputs.
    int loudness = 0;
    bool loudnessAlbum = false;

    // "mailto:<support address>?subject=About Drennick", as the Support command opens it.
    std::string SupportMailAddress() const;

    // Reads every stored field in table order; a missing or unreadable value gives the
    // default. Cannot fail.
    void Load(const QSettings& settings);
    // Writes every stored field in the same order, each only when the store holds another
    // value (WriteSettingsValue); flags as 0 or 1. Write errors are not reported (QSettings
    // reports them only through status()).
    void Save(QSettings& settings) const;

    void AddRecentFilter(std::string_view filter) { recentFilters.Add(filter); }
    void AddRecentFolder(std::string_view path) { recentFolders.Add(path); }
};

// The per-user store: QSettings("Korvane", "Drennick"), which on Linux is the INI file
// $XDG_CONFIG_HOME/Korvane/Drennick.conf.
std::unique_ptr<QSettings> OpenUserSettings();

}  // namespace pellumar
