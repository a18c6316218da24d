#pragma once

#include <QFileIconProvider>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QString>

namespace pellumar {

// What every window shares: four fonts made from the application's font (normal, underlined,
// bold, and large bold one and a half times the base size), the desktop's file icons and the
// program's command and state pictures.
//
// Threads: GUI thread only. One instance, made after the QApplication (Instance()).
class UiResources {
public:
    static UiResources& Instance();

    const QFont& NormalFont() const { return m_normal; }
    const QFont& UnderlineFont() const { return m_underline; }
    const QFont& BoldFont() const { return m_bold; }
    const QFont& LargeBoldFont() const { return m_largeBold; }

    // The desktop's small icon for a file or folder, judged from the path alone (a path that
    // names an existing folder gets the folder icon, anything else the icon of its file type),
    // so listing thousands of files never reads their contents.
    QIcon FileIcon(const QString& path);
    // The icon of the file type that the name of `path` says, for a path known to name a file
    // (an item's input or output): nothing is asked of the file system.
    QIcon FileTypeIcon(const QString& path);

    // The program's pictures, from the icon theme when it has them, else the style's.
    enum class Picture {
        AddFiles,
        AddFolder,
        Remove,
        Clear,
        Settings,
        ShowPlayer,
        CopyTo,
        MoveTo,
        Rename,
        Delete,
        Properties,
        SavePlaylist,
        Playing,
        Paused,
        Converting,
        Converted,
        Failed,
        Play,
        Preview,
        PlayInput,
        Pause,
        Stop,
        SetStart,
        SetEnd,
        Crop,
        Mute,
        Unmute,
        Program,
        // An input row with settings of its own (a time range, crop, replacement audio, tags).
        ItemSettings,
    };
    // Made on first use and kept.
    QIcon Icon(Picture picture) const;

private:
    UiResources();
    // The program's own icon, drawn in every size the desktop asks for.
    static QIcon ProgramIcon();
    // The mark of a row with settings of its own: three slider bars on an amber tile.
    static QIcon ItemSettingsIcon();

    QFont m_normal;
    QFont m_underline;
    QFont m_bold;
    QFont m_largeBold;
    QFileIconProvider m_provider;
    QIcon m_folderIcon;
    QHash<QString, QIcon> m_iconsBySuffix;
    // The pictures made so far, by Picture: a list paints one in each row it shows.
    mutable QHash<int, QIcon> m_pictures;
};

}  // namespace pellumar
