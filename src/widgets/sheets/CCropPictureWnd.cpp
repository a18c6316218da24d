/*
 * Lays a draggable crop rectangle over the picture of the base class and converts between margins
 * in picture pixels and the tracker's rectangle in window pixels. m_margins is the lasting value:
 * RectOf turns it into a rectangle whenever the layout or the margins change, and ReadMargins
 * turns a dragged rectangle back. Margins changed with the mouse are stored first and then
 * reported through MarginsChanged, while SetMargins reports nothing.
 */
#include "widgets/sheets/CCropPictureWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace pellumar {

namespace {

// `value` picture pixels in window pixels, for a picture of `picture` pixels drawn `shown`
// wide (and back with the two swapped).
int Scale(int value, int shown, int picture)
{
    // Without a picture the value passes unscaled, which also avoids a division by zero.
    if (picture <= 0)
        return value;
    // 1920 pixels shown 960 wide turn a margin of 100 into 50, and swapped back into 100. The
    // double keeps the product from overflowing an int.
    return static_cast<int>(std::lround(static_cast<double>(value) * shown / picture));
}

}  // namespace

CCropPictureWnd::CCropPictureWnd(QWidget* parent) : CPictureWnd(parent)
{
    // Qt otherwise sends moves only while a button is down, and the cursor has to change on
    // hovering too.
    setMouseTracking(true);
}

QRect CCropPictureWnd::Area() const
{
    // Leaves a rim around the picture so that handles on its edges stay inside the window; FitInto
    // in the dialog adds the same room.
    return rect().marginsRemoved(QMargins(kHandleRoom, kHandleRoom, kHandleRoom, kHandleRoom));
}

void CCropPictureWnd::LayOut()
{
    // The base class goes first because the tracker is placed from PictureRect().
    CPictureWnd::LayOut();
    PlaceTracker();
}

void CCropPictureWnd::SetMargins(const QMargins& margins)
{
    // The same margins leave the rectangle where it is: a drag that reports its margins gets
    // them back from the dialog, and a scaled picture would otherwise round it about.
    if (margins == m_margins)
        return;
    m_margins = margins;
    PlaceTracker();
}

void CCropPictureWnd::SetTrackerEnabled(bool enabled)
{
    m_trackerEnabled = enabled;
    if (!enabled)
        m_tracker.EndDrag();
    update();
}

QRect CCropPictureWnd::RectOf(const QMargins& margins) const
{
    const QRect picture = PictureRect();
    const QSize size = PictureSize();
    const int left = picture.left() + Scale(margins.left(), picture.width(), size.width());
    const int top = picture.top() + Scale(margins.top(), picture.height(), size.height());
    // Computed as left plus width because QRect::right() is one less. Margins that overlap give a
    // negative width or height, which is kept as it is.
    const int right =
        picture.left() + picture.width() - Scale(margins.right(), picture.width(), size.width());
    const int bottom =
        picture.top() + picture.height() - Scale(margins.bottom(), picture.height(), size.height());
    return QRect(left, top, right - left, bottom - top);
}

void CCropPictureWnd::PlaceTracker()
{
    m_tracker.SetRect(RectOf(m_margins));
    m_tracker.SetBound(PictureRect());
    update();
}

QMargins CCropPictureWnd::ReadMargins() const
{
    // A side the drag left where the margins put it keeps its margin: on a scaled picture the
    // way back from window pixels could round it by one.
    const QRect picture = PictureRect();
    const QSize size = PictureSize();
    const QRect r = m_tracker.Rect();
    const QRect placed = RectOf(m_margins);
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    const int pictureRight = picture.left() + picture.width();
    const int pictureBottom = picture.top() + picture.height();
    // With 1920 pixels shown as 960, a margin of 101 is placed at 51 and would read back as 102,
    // so only sides that moved are converted.
    QMargins margins = m_margins;
    if (r.left() != placed.left())
        margins.setLeft(Scale(r.left() - picture.left(), size.width(), picture.width()));
    if (r.top() != placed.top())
        margins.setTop(Scale(r.top() - picture.top(), size.height(), picture.height()));
    if (right != placed.left() + placed.width())
        margins.setRight(Scale(pictureRight - right, size.width(), picture.width()));
    if (bottom != placed.top() + placed.height())
        margins.setBottom(Scale(pictureBottom - bottom, size.height(), picture.height()));
    return margins;
}

void CCropPictureWnd::DrawContents(QPainter& painter)
{
    painter.fillRect(rect(), BackgroundColor());
    if (!HasPicture())
        return;
    // Only what remains after the crop shows the picture.
    QRect visible = PictureRect();
    if (m_trackerEnabled) {
        const QRect r = m_tracker.Rect();
        // An empty or inverted rectangle means the crop leaves nothing, so no part of the picture
        // is drawn.
        visible = r.width() > 0 && r.height() > 0 ? r : QRect();
    }
    DrawPicture(painter, visible);
    if (m_trackerEnabled)
        m_tracker.Draw(painter, kTrackerColor);
}

void CCropPictureWnd::mousePressEvent(QMouseEvent* event)
{
    if (!m_trackerEnabled || event->button() != Qt::LeftButton) {
        CPictureWnd::mousePressEvent(event);
        return;
    }
    const CCropTracker::Part part = m_tracker.HitTest(event->position().toPoint());
    // A press that hits no part starts no drag but is still accepted.
    if (part != CCropTracker::Part::None)
        m_tracker.BeginDrag(part, event->position().toPoint());
    event->accept();
}

void CCropPictureWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_trackerEnabled) {
        unsetCursor();
        return;
    }
    if (!m_tracker.Dragging()) {
        setCursor(CCropTracker::CursorFor(m_tracker.HitTest(point)));
        return;
    }
    if (m_tracker.DragTo(point)) {
        // Stored before the signal, so when the dialog answers with SetMargins the values are
        // equal and the rectangle under the mouse is not placed again.
        m_margins = ReadMargins();
        update();
        Q_EMIT MarginsChanged(m_margins);
    }
    event->accept();
}

void CCropPictureWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_tracker.EndDrag();
    CPictureWnd::mouseReleaseEvent(event);
}

void CCropPictureWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Normalized because overlapping margins can turn the rectangle inside out, and contains()
    // needs its edges in order.
    const bool inside = m_tracker.Rect().normalized().contains(event->position().toPoint());
    if (!m_trackerEnabled || event->button() != Qt::LeftButton ||
        !event->modifiers().testFlag(Qt::ShiftModifier) || !inside) {
        CPictureWnd::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The rectangle already covers the whole picture, so there is no change to report.
    if (m_margins.isNull())
        return;
    m_margins = QMargins();
    PlaceTracker();
    Q_EMIT MarginsChanged(m_margins);
}

}  // namespace pellumar
