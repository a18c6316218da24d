// The video window: where its surface goes for a video size, aspect, crop and zoom, and how it
// follows resizes, size changes, clicks and double clicks.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/GuiTest.h"
#include "widgets/player/CVideoSurface.h"
#include "widgets/player/CVideoWnd.h"

namespace pellumar {
namespace {

// Checks the video window from two sides. SurfaceRect is called as a static function on plain
// numbers, where an empty optional stands for no picture. The other tests show a real window, give
// it a geometry through SetGeometrySource and read back the surface it places. Since the window
// asks that source for the size, a test first changes the source's answer and then triggers a
// layout by a resize, OnVideoSizeChanged or LayoutSurface.
class VideoWndTest : public test::GuiTest {};

// The expected sizes are cut to whole pixels and an odd result is raised by one. Fitting 720 x 480
// into 500 x 500 gives a height of 333.3, then 333, then 334, so the top is (500 - 334) / 2 = 83.
// Fitting 320 x 240 to a height of 200 gives a width of 266.7, cut to 266, which is even already.
TEST_F(VideoWndTest, SurfaceRectShowsTheVideoAtItsSizeOrFitted)
{
    const struct {
        const char* name;
        VideoGeometry video;
        QMargins crop;
        QRect client;
        QRect expected;
    } cases[] = {
        {"larger video fitted, 333 made even",
         {720, 480, 0.0f, 100},
         {},
         {0, 0, 500, 500},
         {0, 83, 500, 334}},
        {"aspect 1.5 sets the width from the height",
         {501, 320, 1.5f, 100},
         {},
         {0, 0, 1000, 1000},
         {260, 340, 480, 320}},
        {"aspect below 1 sets the height, made even",
         {640, 480, 0.75f, 100},
         {},
         {0, 0, 2000, 2000},
         {680, 573, 640, 854}},
        {"aspect up to 0.01 is ignored",
         {640, 480, 0.01f, 100},
         {},
         {0, 0, 1000, 1000},
         {180, 260, 640, 480}},
        {"smaller video at its own size, centred",
         {320, 240, 0.0f, 100},
         {},
         {0, 0, 500, 500},
         {90, 130, 320, 240}},
        {"crop margins come off",
         {640, 480, 0.0f, 100},
         {10, 20, 30, 40},
         {0, 0, 1000, 1000},
         {200, 290, 600, 420}},
        {"zoom 0 always fits", {320, 240, 0.0f, 0}, {}, {0, 0, 500, 500}, {0, 62, 500, 376}},
        {"zoom 50 halves", {320, 240, 0.0f, 50}, {}, {0, 0, 500, 500}, {170, 190, 160, 120}},
        {"zoom 200 beyond the client is fitted",
         {320, 240, 0.0f, 200},
         {},
         {0, 0, 500, 500},
         {0, 62, 500, 376}},
        {"fitted to the height when too high",
         {320, 240, 0.0f, 0},
         {},
         {0, 0, 500, 200},
         {117, 0, 266, 200}},
        {"centred within a client that does not start at 0",
         {320, 240, 0.0f, 100},
         {},
         {10, 20, 500, 500},
         {100, 150, 320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> place = CVideoWnd::SurfaceRect(c.video, c.crop, c.client);
        // Dereferencing an empty optional is undefined behaviour, so a missing rectangle has to
        // end the test here.
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(*place, c.expected);
    }
}

TEST_F(VideoWndTest, SurfaceRectIsNothingWithoutAPicture)
{
    // The picture must keep a positive size after cropping: 640 - 320 - 320 leaves 0 and 480 - 300
    // - 300 leaves -120, and both count as nothing to show. An empty client area gives nothing
    // even for a valid video.
    const struct {
        const char* name;
        VideoGeometry video;
        QMargins crop;
        QRect client;
    } cases[] = {
        {"no width", {0, 480, 0.0f, 100}, {}, {0, 0, 500, 500}},
        {"no height", {720, 0, 1.5f, 100}, {}, {0, 0, 500, 500}},
        {"crop takes all", {640, 480, 0.0f, 100}, {320, 0, 320, 0}, {0, 0, 500, 500}},
        {"crop beyond the picture", {640, 480, 0.0f, 100}, {0, 300, 0, 300}, {0, 0, 500, 500}},
        {"empty window", {640, 480, 0.0f, 100}, {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CVideoWnd::SurfaceRect(c.video, c.crop, c.client).has_value());
    }
}

TEST_F(VideoWndTest, LaysOutTheSurfaceOnResizeAndSizeChange)
{
    // Declared before the window, because the source captures it by reference and the window must
    // not outlive it.
    VideoGeometry video;
    CVideoWnd window;
    window.SetGeometrySource([&video] { return video; });
    window.resize(500, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CVideoSurface* surface = window.Surface();
    EXPECT_FALSE(surface->isVisible());

    // The engine reports a size: the surface shows it.
    video = {720, 480, 0.0f, 100};
    // Assigning to `video` alone tells the window nothing; this call makes it ask the source
    // again.
    window.OnVideoSizeChanged();
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(surface->geometry(), QRect(0, 83, 500, 334));
    EXPECT_EQ(window.ShownSize(), QSize(500, 334));

    // A resize lays it out again, with the crop margins the window holds.
    window.SetCropMargins({60, 0, 60, 0});
    // Cropping leaves 720 - 60 - 60 = 600 by 480, which fits 800 x 600 unscaled and starts at
    // ((800 - 600) / 2, (600 - 480) / 2) = (100, 60).
    window.resize(800, 600);
    EXPECT_EQ(surface->geometry(), QRect(100, 60, 600, 480));
    window.ClearCropMargins();
    // No resize follows the cleared margins, so the layout is requested directly; the full width
    // of 720 now starts at (800 - 720) / 2 = 40.
    window.LayoutSurface();
    EXPECT_EQ(surface->geometry(), QRect(40, 60, 720, 480));

    // No video size any more: the surface is hidden.
    video = {};
    window.OnVideoSizeChanged();
    EXPECT_FALSE(surface->isVisible());
    EXPECT_TRUE(window.ShownSize().isEmpty());
}

TEST_F(VideoWndTest, SurfaceIsANativeWindowInTheColourKeyOnBlack)
{
    CVideoWnd window;
    window.SetGeometrySource([] { return VideoGeometry{100, 50, 0.0f, 100}; });
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CVideoSurface* surface = window.Surface();
    // This has to be read before winId(), which makes a widget native by itself and would hide a
    // missing attribute.
    EXPECT_TRUE(surface->testAttribute(Qt::WA_NativeWindow));
    EXPECT_NE(surface->winId(), WId{0});
    EXPECT_EQ(surface->geometry(), QRect(50, 25, 100, 50));

    const QImage image = window.grab().toImage();
    // The surface covers 100 x 50 pixels from (50, 25), so (5, 5) is on the border around it and
    // (100, 50) is inside it.
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(100, 50)), QColor(16, 0, 16));
}

TEST_F(VideoWndTest, ClicksGiveFocusAndDoubleClicksAreReported)
{
    QWidget top;
    auto* other = new QLineEdit(&top);
    auto* window = new CVideoWnd(&top);
    window->SetGeometrySource([] { return VideoGeometry{100, 50, 0.0f, 100}; });
    window->setGeometry(0, 30, 200, 100);
    top.resize(200, 130);
    top.show();
    // A widget has the focus only while its window is active, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    QSignalSpy doubleClicks(window, &CVideoWnd::DoubleClicked);

    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The focus goes back to the edit before each click, so the window can only have it
        // afterwards because of that click.
        other->setFocus();
        ASSERT_FALSE(window->hasFocus());
        QTest::mouseClick(window, button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(window->hasFocus()) << "button " << button;
    }
    // A click on the surface reaches the window too.
    other->setFocus();
    QTest::mouseClick(window->Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(window->hasFocus());
    // Four single clicks have been sent by now, three on the window and one on the surface, and
    // none may count as a double click.
    EXPECT_EQ(doubleClicks.count(), 0);

    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(doubleClicks.count(), 1);
    QTest::mouseDClick(window->Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(doubleClicks.count(), 2);
}

}  // namespace
}  // namespace pellumar
