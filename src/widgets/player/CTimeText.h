#pragma once

#include <QString>
#include <QWidget>

namespace pellumar {

// The player's time display: a black strip with the playing position and the length of the
// file on the right (or left), and optionally the selected range "[start - end]" on the left.
//
// All four values are milliseconds, 0 at first. Setting a value repaints the strip only when
// the value changed, so repeated reports of the same value cost no drawing.
//
// Threads: GUI thread only.
class CTimeText : public QWidget {
    Q_OBJECT

public:
    // Options of the display, combined with "|".
    enum Flag {
        ShowRange = 0x20,    // draws the range text, left-aligned
        TopLine = 0x40,      // draws a one-pixel line along the top edge
        LeftAligned = 0x80,  // draws the position text left-aligned instead of right-aligned
    };

    explicit CTimeText(int flags = 0, QWidget* parent = nullptr);

    int Flags() const { return m_flags; }
    void SetFlags(int flags);

    int Duration() const { return m_duration; }
    int Position() const { return m_position; }
    int RangeStart() const { return m_rangeStart; }
    int RangeEnd() const { return m_rangeEnd; }

    void SetDuration(int ms);
    void SetPosition(int ms);
    void SetRangeStart(int ms);
    void SetRangeEnd(int ms);
    // From seconds, truncated to whole milliseconds (as the playback engine reports them).
    void SetDuration(double seconds);
    void SetPosition(double seconds);

    // "mm:ss / mm:ss" with total minutes while the position is under one hour, else
    // "hh:mm:ss / hh:mm:ss". Negative values count as 0.
    static QString PositionText(int positionMs, int durationMs);
    // "[mm:ss - mm:ss]" with total minutes while the start is under one hour, else
    // "[hh:mm:ss - hh:mm:ss]". Negative values count as 0.
    static QString RangeText(int startMs, int endMs);

    // Milliseconds from seconds by truncation; values beyond int are clamped, NaN gives 0.
    static int MillisecondsFromSeconds(double seconds);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Stores `value` in `field` and repaints when it differs.
    void Store(int& field, int value);

    int m_flags;
    int m_duration = 0;
    int m_position = 0;
    int m_rangeStart = 0;
    int m_rangeEnd = 0;
};

}  // namespace pellumar
