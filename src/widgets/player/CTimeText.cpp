/*
 * Paints a black strip with the playing position and duration as text, and on request a time range
 * at the left. Values are kept in milliseconds; the setters pass them to Store(), which schedules
 * a repaint when one changes, and paintEvent() formats them afresh with PositionText() and
 * RangeText(). The size hints measure texts from the same two functions, so a change of format
 * carries over to the layout.
 */
#include "widgets/player/CTimeText.h"

#include <QPainter>
#include <cmath>
#include <limits>

#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

const QColor kBackground(0, 0, 0);
const QColor kTopLine(96, 100, 127);
const QColor kText(236, 236, 236);

// Room around the text: 4 pixels left and right, 1 at the top (below the top line).
constexpr int kSideMargin = 4;
constexpr int kTopMargin = 1;

// Drops the fraction, so 1999 gives 1; negative times count as 0.
int WholeSeconds(int ms)
{
    return ms > 0 ? ms / 1000 : 0;
}

}  // namespace

CTimeText::CTimeText(int flags, QWidget* parent) : QWidget(parent), m_flags(flags)
{
    setFont(UiResources::Instance().NormalFont());
    // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CTimeText::SetFlags(int flags)
{
    Store(m_flags, flags);
}

void CTimeText::SetDuration(int ms)
{
    Store(m_duration, ms);
}

void CTimeText::SetPosition(int ms)
{
    Store(m_position, ms);
}

void CTimeText::SetRangeStart(int ms)
{
    Store(m_rangeStart, ms);
}

void CTimeText::SetRangeEnd(int ms)
{
    Store(m_rangeEnd, ms);
}

// The argument's type selects the unit: SetDuration(5) means 5 milliseconds, SetDuration(5.0) 5
// seconds.
void CTimeText::SetDuration(double seconds)
{
    SetDuration(MillisecondsFromSeconds(seconds));
}

void CTimeText::SetPosition(double seconds)
{
    SetPosition(MillisecondsFromSeconds(seconds));
}

// Saturates instead of overflowing, as casting a double beyond the int range is undefined: 3000000
// seconds would be 3000000000 ms and gives the largest int. NaN needs its own test, because both
// comparisons are false for it.
int CTimeText::MillisecondsFromSeconds(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    if (std::isnan(ms))
        return 0;
    if (ms <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (ms >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

// The position alone chooses the format for both times. At 59:59 of two hours the text is "59:59 /
// 120:00", a second later "01:00:00 / 02:00:00".
QString CTimeText::PositionText(int positionMs, int durationMs)
{
    const int position = WholeSeconds(positionMs);
    const int duration = WholeSeconds(durationMs);
    if (position < 3600) {
        return QString::asprintf("%02d:%02d / %02d:%02d", position / 60, position % 60,
                                 duration / 60, duration % 60);
    }
    return QString::asprintf("%02d:%02d:%02d / %02d:%02d:%02d", position / 3600, position / 60 % 60,
                             position % 60, duration / 3600, duration / 60 % 60, duration % 60);
}

// Here the start decides: 0 to 4000 seconds gives "[00:00 - 66:40]".
QString CTimeText::RangeText(int startMs, int endMs)
{
    const int start = WholeSeconds(startMs);
    const int end = WholeSeconds(endMs);
    if (start < 3600)
        return QString::asprintf("[%02d:%02d - %02d:%02d]", start / 60, start % 60, end / 60,
                                 end % 60);
    return QString::asprintf("[%02d:%02d:%02d - %02d:%02d:%02d]", start / 3600, start / 60 % 60,
                             start % 60, end / 3600, end / 60 % 60, end % 60);
}

QSize CTimeText::sizeHint() const
{
    // Room for the longest range text beside the longest position text.
    const QFontMetrics metrics(font());
    // 36000000 ms is ten hours, which selects the format with hours.
    const int range = metrics.horizontalAdvance(RangeText(36000000, 36000000));
    const int position = metrics.horizontalAdvance(PositionText(36000000, 36000000));
    const int gap = metrics.horizontalAdvance(QLatin1Char(' ')) * 4;
    return {2 * kSideMargin + range + gap + position, kTopMargin + metrics.height() + 1};
}

// Counts the short position text without the range, so a narrow layout can squeeze the strip below
// what both texts need.
QSize CTimeText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const int position = metrics.horizontalAdvance(PositionText(0, 0));
    return {2 * kSideMargin + position, kTopMargin + metrics.height() + 1};
}

void CTimeText::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Must come first, as it covers everything drawn before.
    painter.fillRect(rect(), kBackground);
    if ((m_flags & TopLine) != 0) {
        painter.setPen(kTopLine);
        painter.drawLine(0, 0, width() - 1, 0);
    }

    const QRect area = rect().adjusted(kSideMargin, kTopMargin, -kSideMargin, 0);
    painter.setFont(font());
    painter.setPen(kText);
    const Qt::Alignment side = (m_flags & LeftAligned) != 0 ? Qt::AlignLeft : Qt::AlignRight;
    // Not clipped to the text rectangle: in a strip lower than the font's line the digits
    // still fit, centred, and may use the top margin.
    const int common = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter;
    painter.drawText(area, common | side, PositionText(m_position, m_duration));
    if ((m_flags & ShowRange) != 0)
        painter.drawText(area, common | Qt::AlignLeft, RangeText(m_rangeStart, m_rangeEnd));
}

// `field` refers to one of the members, so the setters share this check. Milliseconds are
// compared, so a change within the same second still repaints.
void CTimeText::Store(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    update();
}

}  // namespace pellumar
