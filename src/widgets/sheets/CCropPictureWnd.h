#pragma once

#include <QMargins>

#include "widgets/sheets/CCropTracker.h"
#include "widgets/sheets/CPictureWnd.h"

namespace pellumar {

// The crop dialog's picture: the picture, of which only the part inside the crop rectangle
// shows (the cut-off parts show the background colour), with the rectangle and its handles.
//
// The margins (left, top, right, bottom) are in the picture's own pixels, however large the
// picture is drawn: a picture scaled to fit the window maps its margins onto the window by the
// scale, and a drag maps back the same way. The picture takes the client area less 6 pixels on
// every side, room for the handles.
//
// While the tracker is enabled (off at first) the rectangle can be dragged: by a handle to
// resize it, from inside to move it, never past the picture's edges. Every change of the
// rectangle by a drag is reported by MarginsChanged; so is a double click with Shift inside the
// rectangle, which makes it the whole picture again.
//
// Threads: GUI thread only.
class CCropPictureWnd : public CPictureWnd {
    Q_OBJECT

public:
    // Room around the picture for the handles.
    static constexpr int kHandleRoom = CCropTracker::kHandleSize;
    // The rectangle's and its handles' colour.
    static inline const QColor kTrackerColor = QColor(0, 0, 255);

    explicit CCropPictureWnd(QWidget* parent = nullptr);

    // Sets the margins and places the rectangle by them.
    void SetMargins(const QMargins& margins);
    QMargins Margins() const { return m_margins; }

    void SetTrackerEnabled(bool enabled);
    bool TrackerEnabled() const { return m_trackerEnabled; }
    // The rectangle in the window's coordinates (right and bottom exclusive; inverted when the
    // margins overlap).
    QRect TrackerRect() const { return m_tracker.Rect(); }
    const CCropTracker& Tracker() const { return m_tracker; }

Q_SIGNALS:
    // The user moved the rectangle: its margins now.
    void MarginsChanged(const QMargins& margins);

protected:
    QRect Area() const override;
    void LayOut() override;
    void DrawContents(QPainter& painter) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Where `margins` put the rectangle in the window.
    QRect RectOf(const QMargins& margins) const;
    // The rectangle from the margins, the bound from the picture rectangle.
    void PlaceTracker();
    // The margins of the rectangle, in the picture's pixels.
    QMargins ReadMargins() const;

    CCropTracker m_tracker;
    bool m_trackerEnabled = false;
    QMargins m_margins;
};

}  // namespace pellumar
