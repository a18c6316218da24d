#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

namespace pellumar {

// A horizontal slider drawn by the program: a channel with a thumb, optionally the selection
// (a range from selection start to selection end) as a bar, and optionally two handles for
// dragging the selection's start and end. The player uses it for the playing position with the
// item's range; the clip settings use it without thumb, with the handles, for the range alone.
//
// Positions are integers (milliseconds in this program) from Minimum() to Maximum(). Setting
// values from code never notifies; the user's actions notify through the six signals below,
// each carrying the position, selection start and selection end after the action:
//   mouse press on the channel   the position jumps to the point: PositionSet when it changed
//   dragging the thumb           PositionTracking at each change, PositionSet on release
//   dragging a handle            StartMoving / EndMoving at each change, StartSet / EndSet on
//                                release
//   keys                         PositionSet, StartSet or EndSet when the value changed
//
// Keys while focused: T makes the thumb the active part; with handles, Up and Down step the
// active part through thumb, start and end (wrapping), L and R pick the start or end. Left and
// Right move the active part by the line size, Page Up and Page Down by the page size, Home and
// End to the range's ends. With no active part the keys do nothing; losing the focus leaves
// no part active. A mouse press gives the focus and makes the pressed part active.
//
// Threads: GUI thread only.
class CRangeSlider : public QWidget {
    Q_OBJECT

public:
    enum class Part { None = 0, Thumb = 1, StartMark = 2, EndMark = 3 };

    explicit CRangeSlider(QWidget* parent = nullptr);

    // The range; a maximum below the minimum is taken as the minimum (an empty range, in
    // which no position is computed from a point and a click sets the minimum). The position
    // is clamped into the new range; the selection is kept as it was set.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    bool RangeEmpty() const { return m_maximum <= m_minimum; }

    // The thumb's position, clamped into the range.
    void SetPosition(int position);
    int Position() const { return m_position; }

    // The selection, stored as given (drawn clamped into the range).
    void SetSelection(int start, int end);
    void SetSelectionStart(int start);
    void SetSelectionEnd(int end);
    int SelectionStart() const { return m_selectionStart; }
    int SelectionEnd() const { return m_selectionEnd; }

    // Steps of the arrow keys and of Page Up / Page Down.
    void SetLineSize(int size) { m_lineSize = size; }
    int LineSize() const { return m_lineSize; }
    void SetPageSize(int size) { m_pageSize = size; }
    int PageSize() const { return m_pageSize; }

    // Shows the selection as a bar (off at first). Without it the handles are not shown
    // either, and the slider fills its background with BackgroundColor(); with it the parent's
    // background shows through.
    void SetSelectionShown(bool shown);
    bool SelectionShown() const { return m_selectionShown; }

    // The start and end handles (off at first); shown only together with the selection.
    void SetMarks(bool on);
    bool Marks() const { return m_marks; }
    bool MarksShown() const { return m_marks && m_selectionShown; }

    // Hides the thumb (shown at first).
    void SetThumbHidden(bool hidden);
    bool ThumbHidden() const { return m_thumbHidden; }

    // The thumb's height in pixels, at most the slider's height less 2 (20 at first).
    void SetThumbLength(int length);
    int ThumbLength() const { return m_thumbLength; }

    // The background colour used without the selection bar (0xECECEC at first).
    void SetBackgroundColor(const QColor& colour);
    QColor BackgroundColor() const { return m_background; }

    // The part that keys move, and the part the mouse is dragging (Part::None when none).
    Part ActivePart() const { return m_active; }
    Part DraggedPart() const { return m_dragged; }
    bool ThumbDragged() const { return m_dragged == Part::Thumb; }

    // The channel: narrowed on each side by half the thumb's width. Its left() is the point of
    // the minimum, left() + width() the point of the maximum.
    QRect ChannelRect() const;
    // The position under x: (max - min) / channel width * (x - channel left + 1), truncated,
    // clamped to the range; the minimum while the range is empty.
    int PositionFromPoint(int x) const;
    // The point of a position: channel left + trunc(channel width / (max - min) * position);
    // the channel's left while the range is empty.
    int PointFromPosition(int position) const;

    QRect ThumbRect() const;
    QRect StartHandleRect() const;
    QRect EndHandleRect() const;
    // The part under a point: the thumb (unless hidden), then with handles shown the start
    // and the end handle; anything else is the channel (Part::None).
    Part HitTest(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void PositionTracking(int position, int selectionStart, int selectionEnd);
    void PositionSet(int position, int selectionStart, int selectionEnd);
    void StartMoving(int position, int selectionStart, int selectionEnd);
    void StartSet(int position, int selectionStart, int selectionEnd);
    void EndMoving(int position, int selectionStart, int selectionEnd);
    void EndSet(int position, int selectionStart, int selectionEnd);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetActivePart(Part part);
    // Moves the active part by a key; false when the key is not one of the moving keys.
    bool MoveByKey(int key);
    // The thumb's or a handle's vertical extent.
    int ThumbHeight() const;
    int ThumbTop() const;
    // A position clamped into the range.
    int Clamped(int value) const;

    void PaintChannel(QPainter& painter) const;
    void PaintThumb(QPainter& painter) const;
    void PaintHandle(QPainter& painter, Part part) const;

    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_lineSize = 1;
    int m_pageSize = 20;
    bool m_selectionShown = false;
    bool m_marks = false;
    bool m_thumbHidden = false;
    int m_thumbLength = 20;
    QColor m_background{236, 236, 236};
    Part m_active = Part::None;
    Part m_dragged = Part::None;
    // Distance from the dragged part's point to where the mouse took it.
    int m_grabOffset = 0;
};

}  // namespace pellumar
