#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <Qt>

class QPainter;

namespace pellumar {

// The crop rectangle with its eight resize handles, drawn outside the rectangle, and the drags
// that move or resize it. Not a widget: the crop picture window draws it and hands it the
// mouse.
//
// The rectangle's edges are exclusive on the right and at the bottom (right = left + width);
// its width or height may be negative when the margins that placed it overlap. Drags start
// from the normalised rectangle. Resizing keeps at least kMinSize pixels a side and moving
// keeps the size; when a bound is set, the rectangle stops at its edges (a moved rectangle
// keeps its size, a resized one its other sides).
class CCropTracker {
public:
    // What lies under a point: a handle, the inside, or nothing of the tracker.
    enum class Part {
        None,
        TopLeft,
        Top,
        TopRight,
        Right,
        BottomRight,
        Bottom,
        BottomLeft,
        Left,
        Inside,
    };

    static constexpr int kHandleSize = 6;
    static constexpr int kMinSize = 8;

    const QRect& Rect() const { return m_rect; }
    void SetRect(const QRect& rect) { m_rect = rect; }
    // The rectangle that drags stay within; none (empty) at first.
    const QRect& Bound() const { return m_bound; }
    void SetBound(const QRect& bound) { m_bound = bound; }

    Part HitTest(const QPoint& point) const;
    // The square of a handle part; empty for Inside and None.
    QRect HandleRect(Part part) const;
    static Qt::CursorShape CursorFor(Part part);

    // Starts dragging `part` (a handle or the inside) from `point`.
    void BeginDrag(Part part, const QPoint& point);
    // Moves the dragged part by how far `point` is from where the drag began.
    // @retval true the rectangle changed
    bool DragTo(const QPoint& point);
    void EndDrag() { m_part = Part::None; }
    bool Dragging() const { return m_part != Part::None; }

    // The outline one pixel outside the rectangle and the handles, in `color`.
    void Draw(QPainter& painter, const QColor& color) const;

private:
    QRect m_rect;
    QRect m_bound;
    QRect m_start;  // the normalised rectangle at the start of the drag
    QPoint m_from;
    Part m_part = Part::None;
};

}  // namespace pellumar
