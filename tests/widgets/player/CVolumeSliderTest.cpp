// The volume slider reports every mouse move while it is dragged, and only then.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "support/GuiTest.h"
#include "widgets/player/CVolumeSlider.h"

namespace pellumar {
namespace {

class VolumeSliderTest : public test::GuiTest {
protected:
    void Move(int x, Qt::MouseButtons buttons)
    {
        const QPoint point(x, slider.height() / 2);
        QMouseEvent event(QEvent::MouseMove, point, slider.mapToGlobal(point), Qt::NoButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }

    CVolumeSlider slider;
};

TEST_F(VolumeSliderTest, DraggingTracksEveryMove)
{
    slider.resize(200, 25);
    slider.setValue(50);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy tracking(&slider, &CVolumeSlider::PositionTracking);

    // The handle sits in the middle at 50.
    const int middle = slider.width() / 2;
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(middle, 12));
    ASSERT_TRUE(slider.isSliderDown());
    Move(middle + 40, Qt::LeftButton);
    Move(middle + 40, Qt::LeftButton);  // the same place: reported again
    Move(0, Qt::LeftButton);
    ASSERT_EQ(tracking.count(), 3);
    EXPECT_GT(tracking.at(0).at(0).toInt(), 50);
    EXPECT_EQ(tracking.at(1).at(0).toInt(), tracking.at(0).at(0).toInt());
    EXPECT_EQ(tracking.at(2).at(0).toInt(), 0);
    EXPECT_EQ(slider.value(), 0);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, 12));

    // Moves without the button held, and keys, are not tracking.
    Move(middle, Qt::NoButton);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(tracking.count(), 3);
}

TEST_F(VolumeSliderTest, FillsItsBackgroundColour)
{
    slider.resize(52, 25);
    slider.SetBackgroundColor(QColor(0xEE, 0xEE, 0xEE));
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 100);
}

}  // namespace
}  // namespace pellumar
