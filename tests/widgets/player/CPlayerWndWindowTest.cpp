// The player panel in a real window on a private X server: the engine draws the picture into
// the panel's video surface, where a screen grab finds it, cut by the preview's crop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "core/engine/ConversionItem.h"
#include "core/player/PlayerObserver.h"
#include "engines/TurnedClip.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/PrivateXServer.h"
#include "support/RealWindowSuite.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/player/CVideoSurface.h"
#include "widgets/player/CVideoWnd.h"

namespace pellumar {
namespace {

constexpr int kGuardMs = 30000;
// The clips play for a minute, twice the longest wait for any one step: they cannot end before
// the test has paused them.
constexpr int kClipSeconds = 60;
const QColor kBlue(0x20, 0x60, 0xE0);
const QColor kRed(0xE0, 0x20, 0x20);

bool Near(const QColor& seen, const QColor& wanted)
{
    return std::abs(seen.red() - wanted.red()) < 40 &&
           std::abs(seen.green() - wanted.green()) < 40 &&
           std::abs(seen.blue() - wanted.blue()) < 40;
}

std::string Text(const QColor& colour)
{
    return colour.name().toStdString();
}

// A clip whose picture is blue with a red band along its left edge, 40 pixels wide.
bool MakeBandedClip(const std::string& path)
{
    return test::RunProgram("ffmpeg",
                            {"-hide_banner",
                             "-loglevel",
                             "error",
                             "-y",
                             "-f",
                             "lavfi",
                             "-i",
                             "color=c=0x2060E0:s=320x240:r=25:d=" + std::to_string(kClipSeconds) +
                                 ",drawbox=x=0:y=0:w=40:h=240:color=0xE02020:t=fill",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=frequency=440:duration=" + std::to_string(kClipSeconds),
                             "-c:v",
                             "mpeg4",
                             "-q:v",
                             "2",
                             "-pix_fmt",
                             "yuv420p",
                             "-c:a",
                             "aac",
                             "-shortest",
                             path}) == 0;
}

// Counts the panel's pause changes as the panel has handled them: each comes after the
// handling of everything the engine reported before it, the start (which lays out the
// video surface) among them.
struct PauseCounter : PlayerObserver {
    void PlayerPauseChanged() override { ++changes; }
    int changes = 0;
};

class PlayerWindow : public test::RealWindowSuite<800, 600> {
protected:
    // The screen as the X server shows it.
    static QImage Screen() { return QApplication::primaryScreen()->grabWindow(0).toImage(); }

    // Starts `command` on `panel` and pauses the playback once it plays; returns when the
    // panel has handled the pause, its `changes`-th.
    static bool PlayPaused(CPlayerWnd& panel, QAction* command, const PauseCounter& counter,
                           int changes)
    {
        command->trigger();
        // Pause is enabled once the panel has handled the start (the engine's thread sets the
        // playing state before that): triggered earlier, it would do nothing.
        if (!QTest::qWaitFor([&] { return panel.IsPlaying() && panel.PauseAction()->isEnabled(); },
                             kGuardMs))
            return false;
        panel.PauseAction()->trigger();
        return QTest::qWaitFor([&] { return counter.changes == changes; }, kGuardMs) &&
               panel.IsPaused();
    }
};

TEST_F(PlayerWindow, ThePictureShowsInThePanelCutByThePreviewsCrop)
{
    test::TempDir dir;
    const std::string clip = dir.File("banded.mkv");
    ASSERT_TRUE(MakeBandedClip(clip));
    test::TestApp app;
    PauseCounter paused;
    CPlayerWnd panel(app.App(), CPlayerWnd::kInputMode);
    panel.SetObserver(&paused);
    panel.resize(480, 400);
    panel.move(0, 0);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ConversionItem item;
    ASSERT_EQ(item.InspectInput(app.App().Engine(), clip), 1);
    panel.SetItem(&item);
    CVideoSurface* surface = panel.VideoWindow()->Surface();

    // Waits until the picture is held still on the surface, then reads the colours at the
    // surface's points `x` (from its left edge) at half its height.
    auto pictureAt = [&](std::initializer_list<int> xs) {
        std::vector<QColor> colours;
        const QRect place(surface->mapToGlobal(QPoint(0, 0)), surface->size());
        const QImage screen = Screen();
        for (int x : xs)
            colours.push_back(screen.pixelColor(place.left() + x, place.center().y()));
        return colours;
    };

    ASSERT_TRUE(PlayPaused(panel, panel.PlayInputAction(), paused, 1));
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(surface->size(), QSize(320, 240));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<QColor> seen = pictureAt({10, 160});
            return Near(seen[0], kRed) && Near(seen[1], kBlue);
        },
        kGuardMs))
        << "left " << Text(pictureAt({10})[0]) << ", middle " << Text(pictureAt({160})[0]);
    // Around the picture the video window is black.
    const QColor border = Screen().pixelColor(panel.VideoWindow()->mapToGlobal(QPoint(5, 5)));
    EXPECT_LT(std::max({border.red(), border.green(), border.blue()}), 30) << Text(border);

    const QString shots = QStringLiteral(PELLUMAR_TEST_HOME "/../test-screens");
    QDir().mkpath(shots);
    const QRect frame(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    QApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(shots + QStringLiteral("/player-panel.png"));

    // The preview without the red band: the picture is the cropped size, all blue.
    item.flags |= kItemCrop;
    item.cropLeft = 40;
    ASSERT_TRUE(PlayPaused(panel, panel.PreviewAction(), paused, 2));
    EXPECT_EQ(surface->size(), QSize(280, 240));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<QColor> seen = pictureAt({5, 140, 275});
            return Near(seen[0], kBlue) && Near(seen[1], kBlue) && Near(seen[2], kBlue);
        },
        kGuardMs))
        << "left " << Text(pictureAt({5})[0]);
    const QRect cropped(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    QApplication::primaryScreen()
        ->grabWindow(0, cropped.x(), cropped.y(), cropped.width(), cropped.height())
        .save(shots + QStringLiteral("/player-panel-preview.png"));
    panel.Stop();
    EXPECT_FALSE(surface->isVisible());
}

// A clip tagged to be shown turned plays turned in the panel, and the preview's crop takes the
// margins off the sides of the picture as it is shown, where the crop dialog's snapshot has them.
TEST_F(PlayerWindow, ATurnedClipPlaysTurnedAndThePreviewCropsTheShownPicture)
{
    test::TempDir dir;
    const std::string clip = dir.File("turned.mp4");
    ASSERT_TRUE(test::MakeTurnedClip(clip, 90, "", kClipSeconds));
    test::TestApp app;
    PauseCounter paused;
    CPlayerWnd panel(app.App(), CPlayerWnd::kInputMode);
    panel.SetObserver(&paused);
    panel.resize(480, 400);
    panel.move(0, 0);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ConversionItem item;
    ASSERT_EQ(item.InspectInput(app.App().Engine(), clip), 1);
    const KestrumStreamInfo* video = item.inputInfo.SelectedVideo();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(QSize(video->width, video->height), QSize(96, 160));
    panel.SetItem(&item);
    CVideoSurface* surface = panel.VideoWindow()->Surface();

    // The colours in the middle of the surface's top, right, bottom and left sides, 4 pixels
    // in: 'R' red, 'L' lime, 'B' blue.
    auto edges = [&] {
        const QRect place(surface->mapToGlobal(QPoint(0, 0)), surface->size());
        const QImage screen = Screen();
        const auto at = [&](int x, int y) {
            const QColor colour = screen.pixelColor(place.left() + x, place.top() + y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(colour.red()),
                                          static_cast<unsigned char>(colour.green()),
                                          static_cast<unsigned char>(colour.blue())};
            return test::ColourName(rgb);
        };
        const int w = place.width(), h = place.height();
        return std::string{at(w / 2, 4), at(w - 5, h / 2), at(w / 2, h - 5), at(4, h / 2)};
    };

    // Turned a quarter counterclockwise: red at the bottom, lime on the left.
    ASSERT_TRUE(PlayPaused(panel, panel.PlayInputAction(), paused, 1));
    EXPECT_EQ(surface->size(), QSize(96, 160));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edges() == "BBRL"; }, kGuardMs)) << edges();

    // 16 off the left and 24 off the bottom take both bands off.
    item.flags |= kItemCrop;
    item.cropLeft = 16;
    item.cropBottom = 24;
    ASSERT_TRUE(PlayPaused(panel, panel.PreviewAction(), paused, 2));
    EXPECT_EQ(surface->size(), QSize(80, 136));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edges() == "BBBB"; }, kGuardMs)) << edges();
    panel.Stop();
}

}  // namespace
}  // namespace pellumar
