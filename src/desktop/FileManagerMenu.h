#pragma once

#include <string>
#include <vector>

namespace pellumar {

// The folders of one user that the file managers read their menu entries from.
struct UserFolders {
    std::string configHome;  // $XDG_CONFIG_HOME, else ~/.config
    std::string dataHome;    // $XDG_DATA_HOME, else ~/.local/share

    // The running user's folders.
    static UserFolders Current();
};

// The "Convert Video..." command in the file managers of one user. GNOME Files shows it through
// the extension module (installed system-wide with the program), which offers it only while
// this user's marker file exists; Dolphin and Nemo read per-user menu files. Registering writes
// the marker, the menu files and the extension's "InstallDir" (so the command starts the program
// that registered it); removing deletes exactly the marker and the menu files, nothing else in
// those folders, and leaves "InstallDir" as it is.
//
// Threads: any, one call at a time per user.
class FileManagerMenu {
public:
    explicit FileManagerMenu(UserFolders folders);

    // The marker and the menu files, in a fixed order.
    std::vector<std::string> EntryPaths() const;
    // How many of EntryPaths() are there (as files or links to files).
    int InstalledCount() const;

    // Writes every entry for the program "pellumar" in `programFolder`, and "InstallDir" in the
    // extension's settings file. Each entry is replaced whole; a link at an entry's name is
    // replaced by the entry, and what it leads to is left alone. Nothing is written when that
    // program file does not exist or the folder's name is not UTF-8 (the entries cannot name it).
    // @retval false not written, or not all of it; `error` names the file and the reason
    bool Register(const std::string& programFolder, std::string& error);
    // Deletes every entry that is there.
    // @retval false an entry is still there; `error` names it and the reason
    bool Remove(std::string& error);

    // The file of the extension's settings ("InstallDir").
    std::string ExtensionSettingsPath() const;

private:
    UserFolders m_folders;
};

}  // namespace pellumar
