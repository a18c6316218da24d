/*
 * Supplies the fonts and icons the windows share, from one object made on first use. Fonts and the
 * folder icon are prepared in the constructor, while file icons are looked up when needed and kept
 * by suffix. Both icon lookups try the desktop's icon theme first and fall back to pictures Qt
 * provides.
 */
#include "ui/UiResources.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace pellumar {

// The first call must come after the QApplication exists, because the constructor reads its font
// and asks for icons. FileIcon changes the cache without a lock, so use it from the GUI thread.
UiResources& UiResources::Instance()
{
    static UiResources resources;
    return resources;
}

// The variants are copies of the application font at this moment; a later font change does not
// reach them.
UiResources::UiResources() : m_normal(QApplication::font())
{
    m_underline = m_normal;
    m_underline.setUnderline(true);
    m_bold = m_normal;
    m_bold.setWeight(QFont::Bold);
    m_largeBold = m_bold;
    // A font set in pixels reports a point size of -1, so its pixel size is scaled instead. Both
    // ways give one and a half times the size: 10 points become 15, and 13 pixels become 19 by
    // whole-number division.
    if (m_normal.pointSizeF() > 0)
        m_largeBold.setPointSizeF(m_normal.pointSizeF() * 1.5);
    else
        m_largeBold.setPixelSize(m_normal.pixelSize() + m_normal.pixelSize() / 2);
    m_folderIcon = m_provider.icon(QFileIconProvider::Folder);
}

// The file need not exist, since its icon comes from the name alone; only the folder test looks at
// the disk. That test comes first, so a folder called clips.avi gets the folder icon and stays out
// of the cache.
QIcon UiResources::FileIcon(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return m_folderIcon;
    // Lower case lets A.AVI and a.avi share one entry. Only the part after the last point counts,
    // so a.tar.gz is kept under gz.
    const QString suffix = info.suffix().toLower();
    const auto found = m_iconsBySuffix.constFind(suffix);
    if (found != m_iconsBySuffix.constEnd())
        return *found;
    // The icon of the file type that the name says, from the desktop's icon theme.
    static const QMimeDatabase mimes;
    // MatchExtension goes by the name and does not open the file, which keeps long lists quick on
    // slow drives.
    const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // From the exact type to its general kind, then to the provider's plain file icon, for themes
    // that lack the first ones.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = m_provider.icon(QFileIconProvider::File);
    // The fallback is stored too, so a suffix the theme does not know is searched for only once.
    m_iconsBySuffix.insert(suffix, icon);
    return icon;
}

// Looks the picture up anew at each call, so a changed theme or style takes effect the next time.
QIcon UiResources::Icon(Picture picture) const
{
    struct Source {
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    // Pairs each picture with a theme icon name and a style icon for when the theme has none. A
    // new Picture needs a case here, or it gets the plain file icon after the switch.
    auto source = [](Picture which) -> Source {
        switch (which) {
            case Picture::AddFiles:
                return {"list-add", QStyle::SP_FileIcon};
            case Picture::AddFolder:
                return {"folder-new", QStyle::SP_DirIcon};
            case Picture::Remove:
                return {"list-remove", QStyle::SP_DialogDiscardButton};
            case Picture::Clear:
                return {"edit-clear", QStyle::SP_DialogResetButton};
            case Picture::Settings:
                return {"document-properties", QStyle::SP_FileDialogDetailedView};
            case Picture::ShowPlayer:
                return {"video-display", QStyle::SP_ComputerIcon};
            case Picture::CopyTo:
                return {"edit-copy", QStyle::SP_DialogSaveButton};
            case Picture::MoveTo:
                return {"go-jump", QStyle::SP_ArrowForward};
            case Picture::Rename:
                return {"edit-rename", QStyle::SP_FileDialogContentsView};
            case Picture::Delete:
                return {"edit-delete", QStyle::SP_TrashIcon};
            case Picture::Properties:
                return {"document-properties", QStyle::SP_FileDialogInfoView};
            case Picture::SavePlaylist:
                return {"document-save-as", QStyle::SP_DialogSaveButton};
            case Picture::Playing:
                return {"media-playback-start", QStyle::SP_MediaPlay};
            case Picture::Paused:
                return {"media-playback-pause", QStyle::SP_MediaPause};
            case Picture::Converting:
                // Shares its theme name with Playing; the two differ only in the fallback.
                return {"media-playback-start", QStyle::SP_ArrowRight};
            case Picture::Converted:
                return {"emblem-ok", QStyle::SP_DialogApplyButton};
            case Picture::Failed:
                return {"dialog-error", QStyle::SP_MessageBoxCritical};
            case Picture::Program:
                return {"video-x-generic", QStyle::SP_MediaPlay};
        }
        return {"", QStyle::SP_FileIcon};
    };
    const Source chosen = source(picture);
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(chosen.themeName));
    // fromTheme gives a null icon when the theme lacks the name, and the current style's standard
    // icon is then used.
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(chosen.fallback);
}

}  // namespace pellumar
