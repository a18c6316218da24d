#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/player/VideoGeometry.h"

namespace pellumar {

class CVideoSurface;

// Where the video window reads the video geometry from: the player's playback side. Called on
// the GUI thread at every layout of the surface.
using VideoGeometrySource = std::function<VideoGeometry()>;

// The player's video area: a black window holding the surface (CVideoSurface) that the
// playback engine draws into, placed by LayoutSurface() to show the video at its size and
// aspect, less the crop margins, centred, scaled down to fit.
//
// A press of the left, right or middle mouse button gives the window the focus; a double click
// (on the window or the surface) is reported by DoubleClicked.
//
// Threads: GUI thread only.
class CVideoWnd : public QWidget {
    Q_OBJECT

public:
    explicit CVideoWnd(QWidget* parent = nullptr);

    // The surface, owned by this window; its winId() is the window handle for the engine.
    CVideoSurface* Surface() const { return m_surface; }

    // The geometry source; without one the window knows no video and hides the surface.
    void SetGeometrySource(VideoGeometrySource source);

    // The margins cut off the video: left, top, right, bottom in pixels (0 at first). They
    // apply from the next layout on.
    void SetCropMargins(const QMargins& margins) { m_crop = margins; }
    void ClearCropMargins() { m_crop = QMargins(); }
    QMargins CropMargins() const { return m_crop; }

    // Reads the geometry from the source, then places and shows the surface, or hides it
    // while no video size is known. Runs by itself on every size change.
    void LayoutSurface();

    // The engine reported a new video size: the source, already brought up to date by the
    // player, is read again and the surface laid out.
    void OnVideoSizeChanged() { LayoutSurface(); }

    // The size the surface was given by the last layout (empty while hidden).
    QSize ShownSize() const { return m_shown; }

    // Where the surface goes in `client` for a video, or nothing when the video has no size
    // (or none is left after the crop):
    //  1. with an aspect above 0.01: when 1 or more, width = trunc(aspect * height), else
    //     height = trunc(width / aspect); the value changed is made even (odd goes up by one);
    //  2. the crop margins are taken off the width and height;
    //  3. with a zoom above 0 the wanted size is trunc(zoom * size * 0.01), fitted into the
    //     client only when larger than it; with zoom 0 it is always fitted; fitting keeps
    //     the ratio: height = client width / ratio (made even) at the client's width, or, when
    //     that is too high, width = client height * ratio (made even) at the client's height;
    //  4. centred in the client, moved inside its edges where it would pass them.
    static std::optional<QRect> SurfaceRect(const VideoGeometry& video, const QMargins& crop,
                                            const QRect& client);

Q_SIGNALS:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CVideoSurface* m_surface;
    VideoGeometrySource m_source;
    QMargins m_crop;
    QSize m_shown;
};

}  // namespace pellumar
