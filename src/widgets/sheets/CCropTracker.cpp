/*
 * Finds which part of a crop rectangle lies under a point, turns a drag into a new rectangle and
 * paints the outline with its handles. One table, kParts, drives hit testing, cursors, resizing
 * and painting, so these agree on what a handle is. A drag is BeginDrag, then DragTo for each
 * mouse position, then EndDrag. DragTo works from the rectangle saved by BeginDrag, not from the
 * previous step, so the result depends on the total distance and rounding or clamping does not
 * pile up.
 */
#include "widgets/sheets/CCropTracker.h"

#include <QPainter>
#include <algorithm>

namespace pellumar {

namespace {

using Part = CCropTracker::Part;

struct PartSides {
    Part part;
    bool left, top, right, bottom;  // the sides a drag of the part moves
    Qt::CursorShape cursor;
};

// Corners first: they win where handles meet on a small rectangle.
constexpr PartSides kParts[] = {
    {Part::TopLeft, true, true, false, false, Qt::SizeFDiagCursor},
    {Part::TopRight, false, true, true, false, Qt::SizeBDiagCursor},
    {Part::BottomRight, false, false, true, true, Qt::SizeFDiagCursor},
    {Part::BottomLeft, true, false, false, true, Qt::SizeBDiagCursor},
    {Part::Top, false, true, false, false, Qt::SizeVerCursor},
    {Part::Right, false, false, true, false, Qt::SizeHorCursor},
    {Part::Bottom, false, false, false, true, Qt::SizeVerCursor},
    {Part::Left, true, false, false, false, Qt::SizeHorCursor},
};

// Gives null for Inside and None, which have no row in the table.
const PartSides* SidesOf(Part part)
{
    for (const PartSides& sides : kParts) {
        if (sides.part == part)
            return &sides;
    }
    return nullptr;
}

// Edges with exclusive right and bottom.
struct Edges {
    int left, top, right, bottom;
};

Edges EdgesOf(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the width is added instead: left 10 and width 20 give
    // right 30, not 29.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QRect RectOf(const Edges& e)
{
    return QRect(e.left, e.top, e.right - e.left, e.bottom - e.top);
}

// Shifts [low, high) into [min, max) keeping its length where it fits.
void ShiftInto(int& low, int& high, int min, int max)
{
    // The high end is corrected last and wins when the length does not fit: [0, 30) into [10, 30)
    // becomes [10, 40), then [0, 30). DragTo's clamp then cuts the low end to 10.
    if (low < min) {
        high += min - low;
        low = min;
    }
    if (high > max) {
        low -= high - max;
        high = max;
    }
}

}  // namespace

QRect CCropTracker::HandleRect(Part part) const
{
    const QRect r = m_rect.normalized();
    const Edges e = EdgesOf(r);
    const int size = kHandleSize;
    // Centred on the side: left 10, width 20 and size 6 give 17. On a side shorter than the handle
    // the offset turns negative and the handle sticks out at both ends.
    const int midX = e.left + (r.width() - size) / 2;
    const int midY = e.top + (r.height() - size) / 2;
    switch (part) {
        case Part::TopLeft:
            return QRect(e.left - size, e.top - size, size, size);
        case Part::Top:
            return QRect(midX, e.top - size, size, size);
        case Part::TopRight:
            return QRect(e.right, e.top - size, size, size);
        case Part::Right:
            return QRect(e.right, midY, size, size);
        case Part::BottomRight:
            return QRect(e.right, e.bottom, size, size);
        case Part::Bottom:
            return QRect(midX, e.bottom, size, size);
        case Part::BottomLeft:
            return QRect(e.left - size, e.bottom, size, size);
        case Part::Left:
            return QRect(e.left - size, midY, size, size);
        case Part::Inside:
        case Part::None:
            break;
    }
    return QRect();
}

CCropTracker::Part CCropTracker::HitTest(const QPoint& point) const
{
    for (const PartSides& sides : kParts) {
        if (HandleRect(sides.part).contains(point))
            return sides.part;
    }
    return m_rect.normalized().contains(point) ? Part::Inside : Part::None;
}

Qt::CursorShape CCropTracker::CursorFor(Part part)
{
    if (part == Part::Inside)
        return Qt::SizeAllCursor;
    const PartSides* sides = SidesOf(part);
    return sides != nullptr ? sides->cursor : Qt::ArrowCursor;
}

void CCropTracker::BeginDrag(Part part, const QPoint& point)
{
    // The rectangle itself stays as it is until DragTo. If it was inverted, the first DragTo
    // reports a change even at distance zero, because it stores the normalised form.
    m_part = part;
    m_from = point;
    m_start = m_rect.normalized();
}

bool CCropTracker::DragTo(const QPoint& point)
{
    if (m_part == Part::None)
        return false;
    const QPoint delta = point - m_from;
    Edges e = EdgesOf(m_start);
    // Without this test an unset bound would count as the edges 0, 0, 0, 0 and the clamp would
    // collapse the rectangle to the origin.
    const bool bounded = !m_bound.isEmpty();
    const Edges bound = EdgesOf(m_bound);
    if (m_part == Part::Inside) {
        e.left += delta.x();
        e.right += delta.x();
        e.top += delta.y();
        e.bottom += delta.y();
        if (bounded) {
            ShiftInto(e.left, e.right, bound.left, bound.right);
            ShiftInto(e.top, e.bottom, bound.top, bound.bottom);
        }
    } else {
        // Not null here: Inside and None are dealt with above and each other part has a row in
        // kParts. A new part needs a row too.
        const PartSides& sides = *SidesOf(m_part);
        // The moving side stops kMinSize short of the opposite one: with left 10 and right 50, a
        // drag by 38 gives min(48, 42) = 42.
        if (sides.left)
            e.left = std::min(e.left + delta.x(), e.right - kMinSize);
        if (sides.right)
            e.right = std::max(e.right + delta.x(), e.left + kMinSize);
        if (sides.top)
            e.top = std::min(e.top + delta.y(), e.bottom - kMinSize);
        if (sides.bottom)
            e.bottom = std::max(e.bottom + delta.y(), e.top + kMinSize);
    }
    if (bounded) {
        // Every side inside the bound, also one that was outside before the drag.
        e.left = std::clamp(e.left, bound.left, bound.right);
        e.right = std::clamp(e.right, bound.left, bound.right);
        e.top = std::clamp(e.top, bound.top, bound.bottom);
        e.bottom = std::clamp(e.bottom, bound.top, bound.bottom);
    }
    const QRect next = RectOf(e);
    // False while the rectangle is pinned at an edge, so the caller can skip repainting and
    // reporting.
    if (next == m_rect)
        return false;
    m_rect = next;
    return true;
}

void CCropTracker::Draw(QPainter& painter, const QColor& color) const
{
    const QRect r = m_rect.normalized();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen, one pixel wide under any scaling of the painter.
    painter.setPen(QPen(color, 0));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the lines at x and x + width: one pixel outside on every side.
    painter.drawRect(QRect(r.left() - 1, r.top() - 1, r.width() + 1, r.height() + 1));
    for (const PartSides& sides : kParts)
        painter.fillRect(HandleRect(sides.part), color);
    painter.restore();
}

}  // namespace pellumar
