/*
 * Maps integer positions to pixels and back, and turns mouse and key input into changes of the
 * thumb or of the two selection marks. ChannelRect() is the common base: the two conversion
 * methods use it, the part rectangles build on them, and HitTest() and the painting share those
 * rectangles, so what is drawn is also what can be grabbed. A press stores the hit part in
 * m_dragged and its offset in m_grabOffset, moves read both, and the release clears m_dragged.
 * m_active is separate state: it names the part that keys move and outlives the drag, until the
 * focus goes.
 */
#include "widgets/player/CRangeSlider.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace pellumar {

namespace {

// The thumb is 13 pixels wide, centred on its point; the handles are half as wide, the start
// handle ending at the selection's start point and the end handle starting at its end point.
constexpr int kThumbWidth = 13;
// Integer division gives 6, so the thumb is 6 pixels, the point's own column, and 6 pixels again.
constexpr int kHalfThumb = kThumbWidth / 2;
constexpr int kHandleWidth = kHalfThumb;
constexpr int kChannelHeight = 4;
constexpr int kSelectionHeight = 6;

// A colour between two others, `amount` of the way from `a` to `b`.
QColor Mix(const QColor& a, const QColor& b, double amount)
{
    // Each channel is interpolated on its own, so 0.2 and 0.6 with amount 0.25 give 0.3. Keep
    // `amount` between 0 and 1, so that the results stay in the range fromRgbF() accepts. Alpha is
    // not carried over; the result is opaque.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
                            a.greenF() + (b.greenF() - a.greenF()) * amount,
                            a.blueF() + (b.blueF() - a.blueF()) * amount);
}

}  // namespace

CRangeSlider::CRangeSlider(QWidget* parent) : QWidget(parent)
{
    // Lets both Tab and a click give the focus, without which no key events arrive.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The limits are stored before the position is clamped, because Clamped() reads them. Raising the
// maximum to at least the minimum also keeps std::clamp() valid, as it needs ordered bounds.
// SetRange(50, 20) gives the range 50 to 50 and position 50.
void CRangeSlider::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_position = Clamped(m_position);
    update();
}

void CRangeSlider::SetPosition(int position)
{
    // Clamping comes before the comparison, so repeated requests beyond the maximum cost no
    // repaint once the thumb is at the end.
    position = Clamped(position);
    if (position == m_position)
        return;
    m_position = position;
    update();
}

void CRangeSlider::SetSelection(int start, int end)
{
    m_selectionStart = start;
    m_selectionEnd = end;
    update();
}

void CRangeSlider::SetSelectionStart(int start)
{
    SetSelection(start, m_selectionEnd);
}

void CRangeSlider::SetSelectionEnd(int end)
{
    SetSelection(m_selectionStart, end);
}

void CRangeSlider::SetSelectionShown(bool shown)
{
    m_selectionShown = shown;
    // Hiding the selection hides the handles too. A handle that is no longer drawn must not stay
    // active, or MoveByKey() would go on changing its mark unseen.
    if (!MarksShown() && (m_active == Part::StartMark || m_active == Part::EndMark))
        m_active = Part::None;
    update();
}

void CRangeSlider::SetMarks(bool on)
{
    m_marks = on;
    // Same rule as in SetSelectionShown(): a handle that has just disappeared loses the keys.
    if (!MarksShown() && (m_active == Part::StartMark || m_active == Part::EndMark))
        m_active = Part::None;
    update();
}

void CRangeSlider::SetThumbHidden(bool hidden)
{
    m_thumbHidden = hidden;
    update();
}

void CRangeSlider::SetThumbLength(int length)
{
    m_thumbLength = std::max(1, length);
    update();
}

void CRangeSlider::SetBackgroundColor(const QColor& colour)
{
    m_background = colour;
    update();
}

// A width of 213 gives left 6 and width 200, so the points run from 6 to 206. The thumb then
// covers pixels 0 to 12 at the minimum and 200 to 212 at the maximum, just inside the widget. A
// widget narrower than the thumb gets width 0, not a negative one.
QRect CRangeSlider::ChannelRect() const
{
    const int top = (height() - kChannelHeight) / 2;
    return {kHalfThumb, top, std::max(0, width() - kThumbWidth), kChannelHeight};
}

int CRangeSlider::PositionFromPoint(int x) const
{
    const QRect channel = ChannelRect();
    // Guards the division below against a channel without width.
    if (RangeEmpty() || channel.width() <= 0)
        return m_minimum;
    // Converted before subtracting, since the difference of two ints can exceed an int.
    const double span = static_cast<double>(m_maximum) - m_minimum;
    // With the range 0 to 1000 on a channel from 6 with width 200, a pixel is worth 5. Because of
    // the + 1, x = 5 gives 0, x = 6 gives 5 and x = 205 gives 1000. The clamp then takes care of
    // points outside the channel.
    const double offset = std::trunc(span / channel.width() * (x - channel.left() + 1));
    const double position = std::clamp(m_minimum + offset, static_cast<double>(m_minimum),
                                       static_cast<double>(m_maximum));
    return static_cast<int>(position);
}

// Does not clamp: a position outside the range gives a point outside the channel, so the callers
// here pass values through Clamped() first. With the range 0 to 1000 on a channel from 6 with
// width 200, position 500 lands on 106.
int CRangeSlider::PointFromPosition(int position) const
{
    const QRect channel = ChannelRect();
    if (RangeEmpty())
        return channel.left();
    const double span = static_cast<double>(m_maximum) - m_minimum;
    const double offset =
        std::trunc(channel.width() / span * (static_cast<double>(position) - m_minimum));
    return channel.left() + static_cast<int>(offset);
}

// Leaves a pixel free above and below: a height of 22 allows the full default 20, a height of 15
// gives 13. The lower bound of 1 keeps the rectangles from becoming empty in a very low widget.
int CRangeSlider::ThumbHeight() const
{
    return std::max(1, std::min(m_thumbLength, height() - 2));
}

int CRangeSlider::ThumbTop() const
{
    return (height() - ThumbHeight()) / 2;
}

QRect CRangeSlider::ThumbRect() const
{
    const int x = PointFromPosition(Clamped(m_position));
    return {x - kHalfThumb, ThumbTop(), kThumbWidth, ThumbHeight()};
}

// The extra pixel of width takes in the column of the point itself: for point 106 the rectangle
// covers 100 to 106, and an end handle at the same point covers 106 to 112.
QRect CRangeSlider::StartHandleRect() const
{
    const int x = PointFromPosition(Clamped(m_selectionStart));
    return {x - kHandleWidth, ThumbTop(), kHandleWidth + 1, ThumbHeight()};
}

QRect CRangeSlider::EndHandleRect() const
{
    const int x = PointFromPosition(Clamped(m_selectionEnd));
    return {x, ThumbTop(), kHandleWidth + 1, ThumbHeight()};
}

// The thumb is tested first because paintEvent() draws it last, on top of the handles. Where both
// handles share a column, the start handle wins.
CRangeSlider::Part CRangeSlider::HitTest(const QPoint& point) const
{
    if (!m_thumbHidden && ThumbRect().contains(point))
        return Part::Thumb;
    if (MarksShown()) {
        if (StartHandleRect().contains(point))
            return Part::StartMark;
        if (EndHandleRect().contains(point))
            return Part::EndMark;
    }
    return Part::None;
}

// The height of 22 is the default thumb length plus the two free pixels ThumbHeight() keeps. With
// the fixed vertical size policy, layouts hold to this height.
QSize CRangeSlider::sizeHint() const
{
    return {200, 22};
}

QSize CRangeSlider::minimumSizeHint() const
{
    return {kThumbWidth * 3, 15};
}

int CRangeSlider::Clamped(int value) const
{
    return std::clamp(value, m_minimum, m_maximum);
}

void CRangeSlider::SetActivePart(Part part)
{
    if (part == m_active)
        return;
    m_active = part;
    update();
}

void CRangeSlider::mousePressEvent(QMouseEvent* event)
{
    // While a part is dragged, a further press must not replace m_dragged or m_grabOffset, so it
    // goes to the base class like presses of other buttons.
    if (event->button() != Qt::LeftButton || m_dragged != Part::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int x = event->position().toPoint().x();
    const Part part = HitTest(event->position().toPoint());
    switch (part) {
        case Part::Thumb:
            // Distance from the thumb's point to the cursor: a press at 109 on a thumb at 106
            // gives 3. mouseMoveEvent() subtracts it, so the thumb is not moved to the cursor when
            // it is taken near its edge.
            m_grabOffset = x - PointFromPosition(Clamped(m_position));
            break;
        case Part::StartMark:
            m_grabOffset = x - PointFromPosition(Clamped(m_selectionStart));
            break;
        case Part::EndMark:
            m_grabOffset = x - PointFromPosition(Clamped(m_selectionEnd));
            break;
        case Part::None: {
            // A press on the channel makes the thumb jump there; it is not dragged afterwards.
            SetActivePart(Part::Thumb);
            // m_dragged stays Part::None on this path, so later moves and the release go to the
            // base class and PositionSet is not sent a second time.
            const int position = PositionFromPoint(x);
            if (position != m_position) {
                m_position = position;
                update();
                Q_EMIT PositionSet(m_position, m_selectionStart, m_selectionEnd);
            }
            return;
        }
    }
    m_dragged = part;
    SetActivePart(part);
    // SetActivePart() skips its repaint when the part was active already, but m_dragged has
    // changed and affects the thumb's colours.
    update();
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged == Part::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The result is within the range even when the cursor leaves the widget. Several pixels can
    // map to one value in a short range; the comparisons below then suppress repeated signals.
    const int value = PositionFromPoint(event->position().toPoint().x() - m_grabOffset);
    switch (m_dragged) {
        case Part::Thumb:
            if (value != m_position) {
                m_position = value;
                update();
                Q_EMIT PositionTracking(m_position, m_selectionStart, m_selectionEnd);
            }
            break;
        case Part::StartMark:
            if (value != m_selectionStart) {
                m_selectionStart = value;
                update();
                Q_EMIT StartMoving(m_position, m_selectionStart, m_selectionEnd);
            }
            break;
        case Part::EndMark:
            if (value != m_selectionEnd) {
                m_selectionEnd = value;
                update();
                Q_EMIT EndMoving(m_position, m_selectionStart, m_selectionEnd);
            }
            break;
        case Part::None:
            break;
    }
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragged == Part::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The drag is ended before the signal goes out, so a slot that asks DraggedPart() or
    // ThumbDragged() already sees none. The signal is sent even if the value did not change during
    // the drag.
    const Part dragged = m_dragged;
    m_dragged = Part::None;
    update();
    switch (dragged) {
        case Part::Thumb:
            Q_EMIT PositionSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::StartMark:
            Q_EMIT StartSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::EndMark:
            Q_EMIT EndSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::None:
            break;
    }
}

void CRangeSlider::keyPressEvent(QKeyEvent* event)
{
    // Keypad and Shift are ignored, so arrows on the numeric keypad and a capital T work like the
    // plain keys. Combinations with Ctrl, Alt or Meta go to the base class.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    switch (key) {
        case Qt::Key_T:
            SetActivePart(Part::Thumb);
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Without handles there is nothing to step through, yet the key still counts as
            // handled.
            if (MarksShown()) {
                // Thumb, start, end, and round again; from no part Down starts at the thumb.
                const int current = static_cast<int>(m_active);
                // Relies on the numeric values of Part, None 0 to EndMark 3. Down goes from 3 to
                // 1, and Up goes from 0 or 1 to 3, so None is not chosen again.
                int next = 0;
                if (key == Qt::Key_Down)
                    next = current >= 3 ? 1 : current + 1;
                else
                    next = current <= 1 ? 3 : current - 1;
                SetActivePart(static_cast<Part>(next));
            }
            return;
        case Qt::Key_L:
            if (MarksShown())
                SetActivePart(Part::StartMark);
            return;
        case Qt::Key_R:
            if (MarksShown())
                SetActivePart(Part::EndMark);
            return;
        default:
            break;
    }
    if (!MoveByKey(key))
        QWidget::keyPressEvent(event);
}

// Picks the field of the active part through a pointer, so all three parts share one calculation
// and clamp. A result of false makes keyPressEvent() hand the key to the base class.
bool CRangeSlider::MoveByKey(int key)
{
    if (m_active == Part::None)
        return false;
    int* value = &m_position;
    if (m_active == Part::StartMark)
        value = &m_selectionStart;
    else if (m_active == Part::EndMark)
        value = &m_selectionEnd;

    // 64-bit steps, so a large line or page size cannot overflow before the clamp.
    const qint64 current = *value;
    qint64 wanted = current;
    switch (key) {
        case Qt::Key_Left:
            wanted = current - m_lineSize;
            break;
        case Qt::Key_Right:
            wanted = current + m_lineSize;
            break;
        case Qt::Key_PageUp:
            wanted = current - m_pageSize;
            break;
        case Qt::Key_PageDown:
            wanted = current + m_pageSize;
            break;
        case Qt::Key_Home:
            wanted = m_minimum;
            break;
        case Qt::Key_End:
            wanted = m_maximum;
            break;
        default:
            return false;
    }
    // A mark may lie outside the range, since the selection is stored unclamped. With the range 0
    // to 100 and an end of 150, Left wants 149 and the clamp stores 100.
    const int moved = static_cast<int>(std::clamp<qint64>(wanted, m_minimum, m_maximum));
    // At a limit the key is still consumed, but there is no repaint and no signal.
    if (moved == *value)
        return true;
    *value = moved;
    update();
    switch (m_active) {
        case Part::Thumb:
            Q_EMIT PositionSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::StartMark:
            Q_EMIT StartSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::EndMark:
            Q_EMIT EndSet(m_position, m_selectionStart, m_selectionEnd);
            break;
        case Part::None:
            break;
    }
    return true;
}

// The highlighted look depends on hasFocus(), hence the repaint. No part becomes active here:
// after Tab the moving keys do nothing until a key or a press picks a part.
void CRangeSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_active = Part::None;
    update();
}

void CRangeSlider::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // With the selection shown nothing is filled, which lets the parent's background through.
    if (!m_selectionShown)
        painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintChannel(painter);
    if (MarksShown()) {
        PaintHandle(painter, Part::StartMark);
        PaintHandle(painter, Part::EndMark);
    }
    if (!m_thumbHidden)
        PaintThumb(painter);
}

void CRangeSlider::PaintChannel(QPainter& painter) const
{
    const QRect channel = ChannelRect();
    // The groove's shades derive from the colour that lies behind it: the palette's window colour
    // when nothing was filled, m_background otherwise.
    const QColor base = m_selectionShown ? palette().color(QPalette::Window) : m_background;

    // The groove: a sunken rounded bar across the channel, ends included.
    const QRectF groove(channel.left() - 1.5, channel.top() + 0.5, channel.width() + 3.0,
                        channel.height());
    QLinearGradient fill(groove.topLeft(), groove.bottomLeft());
    fill.setColorAt(0, base.darker(125));
    fill.setColorAt(1, base.darker(108));
    painter.setPen(QPen(base.darker(150), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(groove, 2, 2);

    if (!m_selectionShown)
        return;
    const int start = PointFromPosition(Clamped(m_selectionStart));
    const int end = PointFromPosition(Clamped(m_selectionEnd));
    // Equal or crossed marks leave no bar to draw.
    if (end <= start)
        return;
    const QColor highlight = isEnabled() ? palette().color(QPalette::Highlight)
                                         : palette().color(QPalette::Disabled, QPalette::Mid);
    // The half pixels put the one-pixel outline on pixel centres, so it stays sharp with
    // antialiasing. At height 22 the outline runs from 8.5 to 13.5 and covers the six rows 8 to
    // 13.
    const QRectF bar(start + 0.5, (height() - kSelectionHeight) / 2 + 0.5, end - start,
                     kSelectionHeight - 1);
    QLinearGradient barFill(bar.topLeft(), bar.bottomLeft());
    barFill.setColorAt(0, highlight.lighter(125));
    barFill.setColorAt(1, highlight);
    painter.setPen(QPen(highlight.darker(130), 1));
    painter.setBrush(barFill);
    painter.drawRoundedRect(bar, 1.5, 1.5);
}

void CRangeSlider::PaintThumb(QPainter& painter) const
{
    // Inset by half the pen's width, so the outline fills the outer pixels of ThumbRect() and does
    // not spill over.
    const QRectF thumb = QRectF(ThumbRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = hasFocus() && m_active == Part::Thumb;
    const QColor button = palette().color(QPalette::Button);
    const QColor outline = lit ? palette().color(QPalette::Highlight).darker(120)
                               : palette().color(QPalette::Window).darker(160);

    QLinearGradient fill(thumb.topLeft(), thumb.bottomLeft());
    if (!isEnabled()) {
        fill.setColorAt(0, button);
        fill.setColorAt(1, button);
    } else if (lit || m_dragged == Part::Thumb) {
        // A quarter of the way to the highlight colour, for the active or dragged thumb.
        const QColor tint = Mix(button, palette().color(QPalette::Highlight), 0.25);
        fill.setColorAt(0, tint.lighter(115));
        fill.setColorAt(1, tint.darker(105));
    } else {
        fill.setColorAt(0, button.lighter(112));
        fill.setColorAt(1, button.darker(108));
    }
    painter.setPen(QPen(isEnabled() ? outline : outline.lighter(120), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(thumb, 2.5, 2.5);

    // A short grip line in the middle.
    if (thumb.height() >= 9) {
        painter.setPen(QPen(outline.lighter(isEnabled() ? 115 : 130), 1));
        // The inset rectangle is 12 wide, so its centre falls on the middle of the point's column
        // and the line stays one pixel wide.
        const qreal x = thumb.center().x();
        painter.drawLine(QPointF(x, thumb.center().y() - thumb.height() / 4),
                         QPointF(x, thumb.center().y() + thumb.height() / 4));
    }
}

// Draws either handle; the two paths mirror each other. After the inset, the straight side lies at
// the point plus 0.5 in both cases, so handles at the same point meet in one column.
void CRangeSlider::PaintHandle(QPainter& painter, Part part) const
{
    const bool start = part == Part::StartMark;
    const QRectF handle =
        QRectF(start ? StartHandleRect() : EndHandleRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = hasFocus() && m_active == part;
    const QColor highlight = isEnabled() ? palette().color(QPalette::Highlight)
                                         : palette().color(QPalette::Disabled, QPalette::Mid);

    // A bracket opening towards the selection: rounded on its outer side, straight on the
    // side of the selection's point.
    QPainterPath path;
    // The inset handle is 6 wide, which makes the radius 3: the curves take up the outer half.
    const qreal radius = std::min<qreal>(3.0, handle.width() / 2);
    if (start) {
        path.moveTo(handle.right(), handle.top());
        path.lineTo(handle.left() + radius, handle.top());
        path.quadTo(handle.left(), handle.top(), handle.left(), handle.top() + radius);
        path.lineTo(handle.left(), handle.bottom() - radius);
        path.quadTo(handle.left(), handle.bottom(), handle.left() + radius, handle.bottom());
        path.lineTo(handle.right(), handle.bottom());
    } else {
        path.moveTo(handle.left(), handle.top());
        path.lineTo(handle.right() - radius, handle.top());
        path.quadTo(handle.right(), handle.top(), handle.right(), handle.top() + radius);
        path.lineTo(handle.right(), handle.bottom() - radius);
        path.quadTo(handle.right(), handle.bottom(), handle.right() - radius, handle.bottom());
        path.lineTo(handle.left(), handle.bottom());
    }
    // Draws the straight side, back to the starting corner.
    path.closeSubpath();

    const QColor body = lit ? highlight.lighter(130) : highlight.darker(105);
    QLinearGradient fill(handle.topLeft(), handle.bottomLeft());
    fill.setColorAt(0, body.lighter(115));
    fill.setColorAt(1, body);
    painter.setPen(QPen(lit ? palette().color(QPalette::Text) : highlight.darker(140), 1));
    painter.setBrush(fill);
    painter.drawPath(path);
}

}  // namespace pellumar
