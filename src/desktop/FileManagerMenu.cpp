#include "desktop/FileManagerMenu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <string_view>
#include <utility>

#include "core/base/AppIdentity.h"
#include "core/base/FileManagerNames.h"
#include "core/base/PathText.h"
#include "core/shell/FileIo.h"
#include "desktop/MenuEntryText.h"

namespace pellumar {

namespace {

constexpr std::string_view kConvertText = kConvertLabel;
constexpr std::string_view kSubfoldersText = kConvertSubfoldersLabel;

enum class EntryKind { Marker, Dolphin, Nemo };

struct EntrySpec {
    EntryKind kind;
    std::string_view folder;  // under the data folder; empty: the extension's marker folder
    std::string_view name;    // after the file stem
    bool subfolders;          // the command passes "-s"
};

// The marker bears the menu key name the extension looks for; the menu files are named after
// it in the file managers' lower-case style.
constexpr EntrySpec kEntries[] = {
    {EntryKind::Marker, {}, {}, false},
    {EntryKind::Dolphin, "kio/servicemenus", "-convert.desktop", false},
    {EntryKind::Dolphin, "kio/servicemenus", "-convert-subfolders.desktop", true},
    {EntryKind::Nemo, "nemo/actions", "-convert.nemo_action", false},
    {EntryKind::Nemo, "nemo/actions", "-convert-subfolders.nemo_action", true},
};

std::string MenuFileStem()
{
    std::string stem;
    for (const char c : kPlainTitle)
        stem += c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return stem;
}

std::string EntryPath(const UserFolders& folders, const EntrySpec& entry)
{
    if (entry.kind == EntryKind::Marker) {
        return folders.dataHome + "/" + std::string(kMakerKey) + "/" +
               std::string(kExtensionProduct) + "/" + std::string(kMenuHandlersFolder) + "/" +
               std::string(kMenuMarkerName);
    }
    return folders.dataHome + "/" + std::string(entry.folder) + "/" + MenuFileStem() +
           std::string(entry.name);
}

// Dolphin's service menu: every item, or folders only for the subfolder command. Dolphin hides
// it once the program is gone (TryExec); it has no place for the help text.
std::string DolphinText(const std::string& program, bool subfolders)
{
    std::string exec = DesktopExecArgument(program);
    if (subfolders)
        exec += " -s";
    exec += " %F";
    std::string text = "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n";
    text += subfolders ? "MimeType=inode/directory;\n" : "MimeType=all/all;\n";
    text += "Actions=convert;\n";
    text += "TryExec=" + KeyFileValue(program) + "\n\n";
    text += "[Desktop Action convert]\n";
    text += "Name=" + std::string(subfolders ? kSubfoldersText : kConvertText) + "\n";
    text += "Icon=" + std::string(kApplicationId) + "\n";
    text += "Exec=" + KeyFileValue(exec) + "\n";
    return text;
}

// Nemo's action: files and folders, or folders only. Nemo expands its "%" tokens, putting each
// selected path in double quotes at %F, and splits the line like a shell; it hides the action
// once the program is gone (Dependencies, which it does not expand).
std::string NemoText(const std::string& program, bool subfolders)
{
    std::string exec = NemoExecArgument(program);
    if (subfolders)
        exec += " -s";
    exec += " %F";
    // A list of one: a ";" in the path would end it.
    std::string dependency;
    for (const char c : KeyFileValue(program)) {
        if (c == ';')
            dependency += '\\';
        dependency += c;
    }
    std::string text = "[Nemo Action]\n";
    text += "Name=" + std::string(subfolders ? kSubfoldersText : kConvertText) + "\n";
    text += "Comment=" + std::string(kConvertTip) + "\n";
    text += "Exec=" + KeyFileValue(exec) + "\n";
    text += "Icon-Name=" + std::string(kApplicationId) + "\n";
    text += "Selection=NotNone\n";
    text += subfolders ? "Extensions=dir;\n" : "Extensions=any;\n";
    text += "Quote=double\n";
    text += "Dependencies=" + dependency + ";\n";
    return text;
}

std::string EntryText(const EntrySpec& entry, const std::string& program)
{
    switch (entry.kind) {
        case EntryKind::Marker:
            return "# Shows \"" + std::string(kConvertText) + "\" in GNOME Files for this user.\n";
        case EntryKind::Dolphin:
            return DolphinText(program, entry.subfolders);
        case EntryKind::Nemo:
            return NemoText(program, entry.subfolders);
    }
    return {};
}

// Writes one entry whole or not at all. A link at the entry's name is replaced by the entry
// itself: the file it leads to is not ours. The bits are on the new file before it takes the
// name, so no reader ever sees the entry without them.
bool WriteEntry(const std::string& path, const std::string& text, bool executable,
                std::string& error)
{
    WriteOptions options;
    options.replaceLink = true;
    // Dolphin runs a per-user service menu only when it is executable.
    options.mode = executable ? 0755 : 0644;
    if (const WriteResult written = WriteFileAtomically(path, text, options); !written) {
        error = "Cannot write '" + path + "': " + written.error + ".";
        return false;
    }
    return true;
}

// Whether `path` is a program this user may start: a regular file, or a link to one, with the
// right to run it. The path is taken as the bytes it is, whatever their encoding.
bool IsProgramFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

UserFolders UserFolders::Current()
{
    return {ToStdString(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
            ToStdString(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))};
}

FileManagerMenu::FileManagerMenu(UserFolders folders) : m_folders(std::move(folders)) {}

std::vector<std::string> FileManagerMenu::EntryPaths() const
{
    std::vector<std::string> paths;
    for (const EntrySpec& entry : kEntries)
        paths.push_back(EntryPath(m_folders, entry));
    return paths;
}

std::string FileManagerMenu::ExtensionSettingsPath() const
{
    return m_folders.configHome + "/" + std::string(kMakerKey) + "/" +
           std::string(kExtensionProduct) + std::string(kExtensionSettingsSuffix);
}

int FileManagerMenu::InstalledCount() const
{
    int count = 0;
    for (const std::string& path : EntryPaths())
        count += QFileInfo(ToQString(path)).isFile() ? 1 : 0;
    return count;
}

bool FileManagerMenu::Register(const std::string& programFolder, std::string& error)
{
    error.clear();
    const std::string program = programFolder + "/" + std::string(kProgramFileName);
    if (programFolder.empty() || !IsProgramFile(program)) {
        error = "There is no program '" + program + "' to start from the file manager.";
        return false;
    }
    // The entries and the extension's settings are UTF-8 text: a folder name of other bytes
    // cannot be written in them (Qt would write U+FFFD in its place, naming another folder).
    if (!QByteArrayView(programFolder.data(), static_cast<qsizetype>(programFolder.size()))
             .isValidUtf8()) {
        error = "The file managers cannot start the program from '" + programFolder +
                "': the folder's name is not UTF-8 text, and their menu files can hold only "
                "UTF-8. Move the program to a folder with a UTF-8 name.";
        return false;
    }

    QSettings settings(ToQString(ExtensionSettingsPath()), QSettings::IniFormat);
    settings.setValue(ToQString(kInstallDirKey), ToQString(programFolder));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = "Cannot write '" + ExtensionSettingsPath() + "'.";
        return false;
    }

    for (const EntrySpec& entry : kEntries) {
        if (!WriteEntry(EntryPath(m_folders, entry), EntryText(entry, program),
                        entry.kind == EntryKind::Dolphin, error)) {
            return false;
        }
    }
    return true;
}

bool FileManagerMenu::Remove(std::string& error)
{
    error.clear();
    bool removed = true;
    for (const std::string& path : EntryPaths()) {
        const QFileInfo entry(ToQString(path));
        if (!entry.exists() && !entry.isSymLink())
            continue;
        // A folder of that name is not one of ours.
        if ((entry.isDir() && !entry.isSymLink()) || !QFile::remove(ToQString(path))) {
            if (removed)
                error = "Cannot remove '" + path + "'.";
            removed = false;
        }
    }
    return removed;
}

}  // namespace pellumar
