// The range slider: its point and position arithmetic, what it hits, and the notifications of
// mouse drags and keys.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <vector>

#include "support/GuiTest.h"
#include "widgets/player/CRangeSlider.h"

namespace pellumar {
namespace {

using Part = CRangeSlider::Part;

// One notification as received: its code and the three values it carried.
struct Note {
    int code;
    int position;
    int start;
    int end;
    bool operator==(const Note&) const = default;
};

void PrintTo(const Note& note, std::ostream* out)
{
    *out << "{" << note.code << ", " << note.position << ", " << note.start << ", " << note.end
         << "}";
}

constexpr int kTracking = -601;
constexpr int kPositionSet = -602;
constexpr int kStartMoving = -605;
constexpr int kStartSet = -606;
constexpr int kEndMoving = -607;
constexpr int kEndSet = -608;

// A slider 213 pixels wide: its channel starts at x 6 and is 200 pixels wide, so with the
// range 0..10000 each pixel is 50.
class RangeSliderTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        slider.resize(213, 24);
        slider.SetRange(0, 10000);
        slider.SetLineSize(1000);
        slider.SetPageSize(2500);
        slider.SetSelection(2000, 8000);
        slider.SetPosition(5000);
        const auto record = [this](int code) {
            return [this, code](int position, int start, int end) {
                notes.push_back({code, position, start, end});
            };
        };
        QObject::connect(&slider, &CRangeSlider::PositionTracking, record(kTracking));
        QObject::connect(&slider, &CRangeSlider::PositionSet, record(kPositionSet));
        QObject::connect(&slider, &CRangeSlider::StartMoving, record(kStartMoving));
        QObject::connect(&slider, &CRangeSlider::StartSet, record(kStartSet));
        QObject::connect(&slider, &CRangeSlider::EndMoving, record(kEndMoving));
        QObject::connect(&slider, &CRangeSlider::EndSet, record(kEndSet));
    }

    void WithMarks()
    {
        slider.SetSelectionShown(true);
        slider.SetMarks(true);
    }

    QPoint At(int x) const { return {x, slider.height() / 2}; }

    void Press(int x) { QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, At(x)); }
    void Move(int x)
    {
        // QTest's mouseMove carries no held button; the slider needs one while dragging.
        QMouseEvent event(QEvent::MouseMove, At(x), slider.mapToGlobal(At(x)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }
    void Release(int x) { QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, At(x)); }

    void Keys(const std::vector<Qt::Key>& keys)
    {
        for (const Qt::Key key : keys)
            QTest::keyClick(&slider, key);
    }

    CRangeSlider slider;
    std::vector<Note> notes;
};

TEST_F(RangeSliderTest, PositionFromPointAndBack)
{
    EXPECT_EQ(slider.ChannelRect().left(), 6);
    EXPECT_EQ(slider.ChannelRect().width(), 200);
    const struct {
        int maximum;
        int x;
        int position;
    } fromPoint[] = {
        {10000, 5, 0},        // one left of the channel: (x - left + 1) is 0
        {10000, 6, 50},       // the channel's first pixel already counts one step
        {10000, 105, 5000},   // 50 * 100
        {10000, 205, 10000},  // the last pixel reaches the maximum
        {10000, 212, 10000},  // clamped to the maximum
        {10000, 0, 0},        // clamped to the minimum
        {999, 16, 54},        // 999 / 200 * 11 = 54.945, truncated
        {0, 105, 0},          // empty range: no position, the minimum
    };
    for (const auto& c : fromPoint) {
        SCOPED_TRACE(testing::Message() << "max " << c.maximum << " x " << c.x);
        slider.SetRange(0, c.maximum);
        EXPECT_EQ(slider.PositionFromPoint(c.x), c.position);
    }
    const struct {
        int maximum;
        int position;
        int x;
    } toPoint[] = {
        {10000, 0, 6},       {10000, 5000, 106},
        {10000, 10000, 206}, {10000, 49, 6},  // 200 / 10000 * 49 = 0.98, truncated
        {999, 500, 106},                      // 200 / 999 * 500 = 100.1
        {0, 0, 6},                            // empty range: the channel's left
    };
    for (const auto& c : toPoint) {
        SCOPED_TRACE(testing::Message() << "max " << c.maximum << " position " << c.position);
        slider.SetRange(0, c.maximum);
        EXPECT_EQ(slider.PointFromPosition(c.position), c.x);
    }
}

TEST_F(RangeSliderTest, HitsThumbBeforeHandlesAndHandlesOnlyWithSelectionAndMarks)
{
    // Start handle ends at x 46 (2000), end handle starts at x 166 (8000), thumb at 106.
    const struct {
        const char* name;
        bool selection;
        bool marks;
        bool thumbHidden;
        int position;
        int x;
        Part part;
    } cases[] = {
        {"thumb", true, true, false, 5000, 106, Part::Thumb},
        {"thumb's edge", true, true, false, 5000, 112, Part::Thumb},
        {"beside the thumb", true, true, false, 5000, 113, Part::None},
        {"start handle", true, true, false, 5000, 42, Part::StartMark},
        {"end handle", true, true, false, 5000, 170, Part::EndMark},
        {"thumb over start handle", true, true, false, 2000, 43, Part::Thumb},
        {"hidden thumb leaves the handle", true, true, true, 2000, 43, Part::StartMark},
        {"hidden thumb is not hit", true, true, true, 5000, 106, Part::None},
        {"marks off", true, false, false, 5000, 42, Part::None},
        {"selection not shown", false, true, false, 5000, 170, Part::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slider.SetSelectionShown(c.selection);
        slider.SetMarks(c.marks);
        slider.SetThumbHidden(c.thumbHidden);
        slider.SetPosition(c.position);
        EXPECT_EQ(slider.HitTest(At(c.x)), c.part);
    }
}

TEST_F(RangeSliderTest, ChannelClickJumpsAndSetsAtOnce)
{
    slider.show();
    slider.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slider));
    Press(156);  // 50 * 151
    EXPECT_EQ(notes, (std::vector<Note>{{kPositionSet, 7550, 2000, 8000}}));
    EXPECT_EQ(slider.Position(), 7550);
    EXPECT_EQ(slider.ActivePart(), Part::Thumb);
    EXPECT_TRUE(slider.hasFocus());
    // The thumb is not dragged after a click on the channel.
    EXPECT_FALSE(slider.ThumbDragged());
    Move(60);
    Release(60);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(slider.Position(), 7550);

    // A click that lands on the position the thumb already has sends nothing (the thumb is
    // hidden here, so the click is on the channel).
    notes.clear();
    slider.SetThumbHidden(true);
    Press(156);
    Release(156);
    EXPECT_TRUE(notes.empty());
}

TEST_F(RangeSliderTest, ThumbDragTracksAndSetsOnRelease)
{
    Press(106);
    EXPECT_TRUE(slider.ThumbDragged());
    Move(116);
    Move(116);  // no change, no notification
    Move(96);
    Move(400);  // beyond the end: the maximum
    EXPECT_EQ(notes, (std::vector<Note>{{kTracking, 5550, 2000, 8000},
                                        {kTracking, 4550, 2000, 8000},
                                        {kTracking, 10000, 2000, 8000}}));
    notes.clear();
    Release(400);
    EXPECT_FALSE(slider.ThumbDragged());
    EXPECT_EQ(notes, (std::vector<Note>{{kPositionSet, 10000, 2000, 8000}}));
}

TEST_F(RangeSliderTest, HandleDragsMoveTheMarks)
{
    WithMarks();
    slider.SetPosition(0);
    // Grabbed one pixel inside each handle: the mark follows the mouse with that offset.
    Press(45);
    EXPECT_EQ(slider.DraggedPart(), Part::StartMark);
    Move(55);
    Release(55);
    Press(167);
    EXPECT_EQ(slider.ActivePart(), Part::EndMark);
    Move(17);  // past the start: the marks are not kept in order
    Release(17);
    EXPECT_EQ(notes, (std::vector<Note>{{kStartMoving, 0, 2550, 8000},
                                        {kStartSet, 0, 2550, 8000},
                                        {kEndMoving, 0, 2550, 550},
                                        {kEndSet, 0, 2550, 550}}));
    EXPECT_EQ(slider.DraggedPart(), Part::None);
}

TEST_F(RangeSliderTest, KeysMoveTheActivePart)
{
    const struct {
        const char* name;
        bool marks;
        std::vector<Qt::Key> keys;
        std::vector<Note> notes;
    } cases[] = {
        {"L then Right moves the start by a line",
         true,
         {Qt::Key_L, Qt::Key_Right},
         {{kStartSet, 5000, 3000, 8000}}},
        {"R then Page Up moves the end back a page",
         true,
         {Qt::Key_R, Qt::Key_PageUp},
         {{kEndSet, 5000, 2000, 5500}}},
        {"Home and End send the marks to the ends",
         true,
         {Qt::Key_L, Qt::Key_Home, Qt::Key_R, Qt::Key_End, Qt::Key_End},
         {{kStartSet, 5000, 0, 8000}, {kEndSet, 5000, 0, 10000}}},
        {"the thumb with T",
         true,
         {Qt::Key_T, Qt::Key_Left, Qt::Key_PageDown},
         {{kPositionSet, 4000, 2000, 8000}, {kPositionSet, 6500, 2000, 8000}}},
        {"the thumb without marks",
         false,
         {Qt::Key_T, Qt::Key_End, Qt::Key_Right},
         {{kPositionSet, 10000, 2000, 8000}}},
        {"no active part: nothing", true, {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Home}, {}},
        {"marks off: L, R, Up and Down pick nothing",
         false,
         {Qt::Key_L, Qt::Key_Right, Qt::Key_R, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up,
          Qt::Key_Home},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRangeSlider& s = slider;
        s.SetSelectionShown(c.marks);
        s.SetMarks(c.marks);
        s.SetSelection(2000, 8000);
        s.SetPosition(5000);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&s, &out);
        notes.clear();
        Keys(c.keys);
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(RangeSliderTest, UpAndDownCycleThroughThumbStartAndEnd)
{
    WithMarks();
    const struct {
        Qt::Key key;
        Part part;
    } steps[] = {
        {Qt::Key_Down, Part::Thumb}, {Qt::Key_Down, Part::StartMark}, {Qt::Key_Down, Part::EndMark},
        {Qt::Key_Down, Part::Thumb}, {Qt::Key_Up, Part::EndMark},     {Qt::Key_Up, Part::StartMark},
        {Qt::Key_Up, Part::Thumb},   {Qt::Key_Up, Part::EndMark},     {Qt::Key_L, Part::StartMark},
        {Qt::Key_R, Part::EndMark},  {Qt::Key_T, Part::Thumb},
    };
    for (const auto& step : steps) {
        QTest::keyClick(&slider, step.key);
        EXPECT_EQ(slider.ActivePart(), step.part) << "key " << step.key;
    }
    EXPECT_TRUE(notes.empty());

    // Losing the focus leaves no part active.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&slider, &out);
    EXPECT_EQ(slider.ActivePart(), Part::None);
}

TEST_F(RangeSliderTest, EmptyRangeClickSetsZero)
{
    slider.SetRange(0, 0);
    EXPECT_EQ(slider.Position(), 0);
    Press(150);
    Release(150);
    EXPECT_EQ(slider.Position(), 0);
    EXPECT_TRUE(notes.empty());

    // A drag in an empty range computes no position either.
    Press(6);
    Move(200);
    Release(200);
    EXPECT_EQ(slider.Position(), 0);
    EXPECT_EQ(notes, (std::vector<Note>{{kPositionSet, 0, 2000, 8000}}));
}

// What is drawn where: the selection bar between the points of its start and end, the thumb
// at its position, the background colour only without the selection bar.
TEST_F(RangeSliderTest, DrawsSelectionAndThumbAtTheirPoints)
{
    QPalette palette = slider.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::Button, QColor(255, 0, 0));
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    slider.setPalette(palette);
    slider.SetBackgroundColor(QColor(0, 255, 0));
    slider.SetSelectionShown(true);
    slider.SetPosition(9000);  // thumb at x 186, clear of the selection's end at 166

    const auto blue = [](const QImage& image, int x, int y) {
        const QColor c(image.pixel(x, y));
        return c.blue() > 150 && c.red() < 120 && c.green() < 120;
    };
    const auto red = [](const QImage& image, int x, int y) {
        const QColor c(image.pixel(x, y));
        return c.red() > 150 && c.blue() < 120 && c.green() < 120;
    };
    const int middle = slider.height() / 2;
    QImage image = slider.grab().toImage();
    for (const int x : {50, 106, 160})
        EXPECT_TRUE(blue(image, x, middle)) << "inside the selection at " << x;
    for (const int x : {30, 172})
        EXPECT_FALSE(blue(image, x, middle)) << "outside the selection at " << x;
    EXPECT_TRUE(red(image, 183, middle + 4));
    EXPECT_FALSE(red(image, 150, middle + 4));
    EXPECT_NE(QColor(image.pixel(0, 0)), QColor(0, 255, 0));

    slider.SetSelectionShown(false);
    slider.SetThumbHidden(true);
    image = slider.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0, 255, 0));
    EXPECT_FALSE(blue(image, 106, middle));
    EXPECT_FALSE(red(image, 183, middle + 4));
}

}  // namespace
}  // namespace pellumar
