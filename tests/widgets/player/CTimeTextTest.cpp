// The time display: its two texts, and that it repaints only when a value changes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "support/GuiTest.h"
#include "widgets/player/CTimeText.h"

namespace pellumar {
namespace {

constexpr int kMinute = 60 * 1000;
constexpr int kHour = 60 * kMinute;

struct TextCase {
    const char* name;
    int first;
    int second;
    const char* expected;
};

class TimeTextTest : public test::GuiTest {};

TEST_F(TimeTextTest, PositionTextCountsMinutesUntilTheFirstHourOfPosition)
{
    const TextCase cases[] = {
        // A 75.5 minute file: minutes run past 59 while the position is under an hour.
        {"just before the hour", 59 * kMinute + 59999, 75 * kMinute + 30000, "59:59 / 75:30"},
        {"at the hour", kHour, 75 * kMinute + 30000, "01:00:00 / 01:15:30"},
        {"start", 0, 0, "00:00 / 00:00"},
        {"parts of a second are cut", 1999, 2999, "00:01 / 00:02"},
        {"long file", 10 * kHour + 61000, 12 * kHour + 3 * kMinute + 4000, "10:01:01 / 12:03:04"},
        {"negative counts as zero", -500, -1, "00:00 / 00:00"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTimeText::PositionText(c.first, c.second).toStdString(), c.expected);
    }
}

TEST_F(TimeTextTest, RangeTextCountsMinutesWhileTheStartIsUnderAnHour)
{
    const TextCase cases[] = {
        {"end past the hour", 10000, kHour + 20 * kMinute, "[00:10 - 80:00]"},
        {"start at the hour", kHour, kHour + 20 * kMinute, "[01:00:00 - 01:20:00]"},
        {"empty", 0, 0, "[00:00 - 00:00]"},
        {"start just under the hour", kHour - 1, kHour + 500, "[59:59 - 60:00]"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTimeText::RangeText(c.first, c.second).toStdString(), c.expected);
    }
}

TEST_F(TimeTextTest, SecondsAreTruncatedToMilliseconds)
{
    CTimeText text;
    text.SetPosition(12.3459);
    text.SetDuration(4530.0);
    EXPECT_EQ(text.Position(), 12345);
    EXPECT_EQ(text.Duration(), 4530000);
    EXPECT_EQ(CTimeText::MillisecondsFromSeconds(-0.0019), -1);
    EXPECT_EQ(CTimeText::MillisecondsFromSeconds(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(CTimeText::MillisecondsFromSeconds(std::nan("")), 0);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(TimeTextTest, RepaintsOnlyWhenAValueChanges)
{
    CTimeText text(CTimeText::TopLine | CTimeText::ShowRange);
    text.resize(300, 20);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    text.SetDuration(90000);
    text.SetPosition(1000);
    text.SetRangeStart(2000);
    text.SetRangeEnd(3000);
    QCoreApplication::processEvents();

    PaintCounter counter;
    text.installEventFilter(&counter);
    text.SetDuration(90000);
    text.SetDuration(90.0);
    text.SetPosition(1000);
    text.SetPosition(1.0009);
    text.SetRangeStart(2000);
    text.SetRangeEnd(3000);
    text.SetFlags(CTimeText::TopLine | CTimeText::ShowRange);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 0);

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"duration", [&] { text.SetDuration(91000); }},
        {"position", [&] { text.SetPosition(1.5); }},
        {"range start", [&] { text.SetRangeStart(2001); }},
        {"range end", [&] { text.SetRangeEnd(2999); }},
        {"flags", [&] { text.SetFlags(CTimeText::ShowRange); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        counter.count = 0;
        c.change();
        QTRY_VERIFY(counter.count > 0);
    }
}

// The colours drawn: black background, the top line, and light text in the normal font.
TEST_F(TimeTextTest, DrawsTopLineAndLightTextOnBlack)
{
    CTimeText text(CTimeText::TopLine | CTimeText::ShowRange);
    text.resize(text.sizeHint());
    text.SetDuration(75 * kMinute + 30000);
    text.SetPosition(59 * kMinute);
    text.SetRangeStart(10000);
    text.SetRangeEnd(kHour);
    const QImage image = text.grab().toImage();

    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)), QColor(96, 100, 127));
    EXPECT_EQ(QColor(image.pixel(0, image.height() - 1)), QColor(Qt::black));
    // Text in both halves: the range on the left and the position on the right.
    int lightLeft = 0;
    int lightRight = 0;
    for (int y = 1; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() > 200)
                ++(x < image.width() / 2 ? lightLeft : lightRight);
        }
    }
    EXPECT_GT(lightLeft, 0);
    EXPECT_GT(lightRight, 0);

    text.SetFlags(0);
    const QImage plain = text.grab().toImage();
    EXPECT_EQ(QColor(plain.pixel(plain.width() / 2, 0)), QColor(Qt::black));
}

}  // namespace
}  // namespace pellumar
