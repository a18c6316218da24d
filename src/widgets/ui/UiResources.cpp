/*
 * Supplies the fonts and icons that the widgets share, from one object made on first use. Fonts
 * and the folder icon are settled in the constructor; the other icons are looked up or drawn when
 * first asked for and then kept in two maps, one by file suffix and one by picture. A lookup tries
 * the desktop's icon theme first and falls back to what Qt itself provides. Two pictures do not
 * come from the theme at all but are painted here in several sizes.
 */
#include "widgets/ui/UiResources.h"

#include <QApplication>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace pellumar {

UiResources& UiResources::Instance()
{
    // Built on the first call, which must come after the QApplication exists, because the
    // constructor takes its font and asks for an icon.
    static UiResources resources;
    return resources;
}

// The fonts are derived from the application font as it is at this moment; a later change of that
// font does not reach them.
UiResources::UiResources() : m_normal(QApplication::font())
{
    m_underline = m_normal;
    m_underline.setUnderline(true);
    m_bold = m_normal;
    m_bold.setWeight(QFont::Bold);
    m_largeBold = m_bold;
    // pointSizeF() is -1 for a font whose size was set in pixels, so that case is scaled by its
    // pixel size instead. Both ways give one and a half times the size: 9 points become 13.5, and
    // 13 pixels become 13 + 6 = 19, the half being rounded down.
    if (m_normal.pointSizeF() > 0)
        m_largeBold.setPointSizeF(m_normal.pointSizeF() * 1.5);
    else
        m_largeBold.setPixelSize(m_normal.pixelSize() + m_normal.pixelSize() / 2);
    m_folderIcon = m_provider.icon(QFileIconProvider::Folder);
}

QIcon UiResources::FileIcon(const QString& path)
{
    // This asks the file system, so a path that does not exist is not taken for a folder and gets
    // an icon by its name.
    if (QFileInfo(path).isDir())
        return m_folderIcon;
    return FileTypeIcon(path);
}

QIcon UiResources::FileTypeIcon(const QString& path)
{
    // The lower-cased suffix is the key, so "a.MP3" and "b.mp3" share one entry, and the first
    // name seen with a suffix settles the icon for the later ones.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const auto found = m_iconsBySuffix.constFind(suffix);
    if (found != m_iconsBySuffix.constEnd())
        return *found;
    // The icon of the file type that the name says, from the desktop's icon theme.
    static const QMimeDatabase mimes;
    // MatchExtension goes by the name alone and does not open the file, so this also works for
    // files that do not exist yet and costs no read on a slow drive.
    const QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // Three steps, from the closest match to the most general: the type's own icon, the icon of
    // its family, and the provider's plain file icon. A theme may lack either of the first two.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = m_provider.icon(QFileIconProvider::File);
    m_iconsBySuffix.insert(suffix, icon);
    return icon;
}

QIcon UiResources::ProgramIcon()
{
    // A film frame turning into a sound wave: a blue tile with a white frame and a wave.
    QIcon icon;
    // Painted anew for each size instead of scaled from one, so lines stay sharp; QIcon picks the
    // pixmap that suits the size asked for.
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Coordinates below are on a 16 by 16 grid and multiplied by this: at size 48 the unit is
        // 3, so the frame starts at x 9 and is 18 pixels wide.
        const qreal unit = size / 16.0;
        QLinearGradient fill(0, 0, 0, size);
        fill.setColorAt(0, QColor(52, 120, 214));
        fill.setColorAt(1, QColor(24, 72, 160));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The half-pixel inset keeps the smoothed edge of the tile inside the pixmap.
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), 3 * unit, 3 * unit);
        painter.setPen(QPen(Qt::white, 1.2 * unit));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(3 * unit, 4 * unit, 6 * unit, 8 * unit));
        QPainterPath wave;
        wave.moveTo(10 * unit, 8 * unit);
        // Two curves that meet on the middle line at y 8. The control points at 4 and 12 pull
        // them, without being touched, to a crest at y 5 and a trough at y 11.
        wave.cubicTo(11 * unit, 4 * unit, 12 * unit, 4 * unit, 12.5 * unit, 8 * unit);
        wave.cubicTo(13 * unit, 12 * unit, 14 * unit, 12 * unit, 14.5 * unit, 8 * unit);
        painter.setPen(QPen(QColor(255, 200, 64), 1.2 * unit, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(wave);
        // The painter has to finish with the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon UiResources::ItemSettingsIcon()
{
    QIcon icon;
    for (const int size : {12, 16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same 16-unit grid as in ProgramIcon(); size 12 gives a unit of 0.75, so lines become
        // thinner than a pixel and rely on antialiasing.
        const qreal unit = size / 16.0;
        painter.setPen(QPen(QColor(150, 90, 0), unit));
        painter.setBrush(QColor(255, 186, 48));
        painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 3 * unit, 3 * unit);
        // Three bars, each with its knob at another place.
        const qreal knobs[] = {10, 5, 8.5};
        for (int bar = 0; bar < 3; ++bar) {
            // The bars lie at 4.5, 8 and 11.5 units, evenly spaced about the middle of the tile;
            // at size 32 that is y 9, 16 and 23.
            const qreal y = (4.5 + 3.5 * bar) * unit;
            painter.setPen(QPen(QColor(90, 50, 0), 1.2 * unit, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(3.5 * unit, y), QPointF(12.5 * unit, y));
            painter.setPen(QPen(QColor(90, 50, 0), 0.8 * unit));
            painter.setBrush(Qt::white);
            // Drawn after its bar, so the white fill of the knob covers the line beneath it.
            painter.drawEllipse(QPointF(knobs[bar] * unit, y), 1.6 * unit, 1.6 * unit);
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon UiResources::Icon(Picture picture) const
{
    struct Source {
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    // Pairs each picture with a theme icon name and the style's standard icon to use when the
    // theme has none. Several pictures share a name on purpose of meaning, such as Play and
    // Preview, yet each is stored under its own key.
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
                return {"media-playback-start", QStyle::SP_ArrowRight};
            case Picture::Converted:
                return {"emblem-ok", QStyle::SP_DialogApplyButton};
            case Picture::Failed:
                return {"dialog-error", QStyle::SP_MessageBoxCritical};
            case Picture::Play:
                return {"media-playback-start", QStyle::SP_MediaPlay};
            case Picture::Preview:
                return {"media-playback-start", QStyle::SP_MediaPlay};
            case Picture::PlayInput:
                return {"video-x-generic", QStyle::SP_FileIcon};
            case Picture::Pause:
                return {"media-playback-pause", QStyle::SP_MediaPause};
            case Picture::Stop:
                return {"media-playback-stop", QStyle::SP_MediaStop};
            case Picture::SetStart:
                return {"go-first", QStyle::SP_MediaSkipBackward};
            case Picture::SetEnd:
                return {"go-last", QStyle::SP_MediaSkipForward};
            case Picture::Crop:
                return {"transform-crop", QStyle::SP_TitleBarNormalButton};
            case Picture::Mute:
                return {"audio-volume-high", QStyle::SP_MediaVolume};
            case Picture::Unmute:
                return {"audio-volume-muted", QStyle::SP_MediaVolumeMuted};
            case Picture::Program:
                return {"video-x-generic", QStyle::SP_MediaPlay};
            case Picture::ItemSettings:
                return {"", QStyle::SP_FileDialogDetailedView};
        }
        // Reached only by a value outside the enumeration, since each case above returns; it gives
        // a plain file icon.
        return {"", QStyle::SP_FileIcon};
    };
    // Keyed by the enumeration's number. An icon once stored is returned as it is, so a change of
    // icon theme or style does not make this method choose again.
    const auto made = m_pictures.constFind(static_cast<int>(picture));
    if (made != m_pictures.constEnd())
        return *made;
    QIcon icon;
    // The two painted pictures are dealt with before the table, so neither depends on what the
    // desktop's theme offers.
    if (picture == Picture::Program) {
        icon = ProgramIcon();
    } else if (picture == Picture::ItemSettings) {
        icon = ItemSettingsIcon();
    } else {
        const Source chosen = source(picture);
        icon = QIcon::fromTheme(QString::fromLatin1(chosen.themeName));
        // fromTheme() gives a null icon when the theme lacks the name; without this test the
        // button or row would show no picture.
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(chosen.fallback);
    }
    // Made once: reading the picture's files again for each row would hold up the window.
    m_pictures.insert(static_cast<int>(picture), icon);
    return icon;
}

}  // namespace pellumar
