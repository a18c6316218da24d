#include "widgets/player/CPlayerWnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "core/player/PlayerObserver.h"
#include "desktop/ScreenSaver.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/player/CTimeText.h"
#include "widgets/player/CVideoWnd.h"
#include "widgets/player/CVolumeSlider.h"

namespace pellumar {
namespace {

constexpr int kGuardMs = 30000;

// Counts the panel's notifications to its host.
struct CountingObserver : PlayerObserver {
    void PlayerStarted() override { ++started; }
    void PlayerPauseChanged() override { ++pauseChanged; }
    void PlayerStopped() override { ++stopped; }
    int started = 0;
    int pauseChanged = 0;
    int stopped = 0;
};

test::ClipSpec Clip(double seconds, int width = 640, int height = 480)
{
    test::ClipSpec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    return spec;
}

// The clip of playbacks that must still run when the test acts on them: a minute long, twice
// the longest the test waits for any one step, so it cannot end first however slow the machine.
constexpr double kLongSeconds = 60.0;

std::string LongClip()
{
    return test::CachedClip("player-640x480-60s.mkv", Clip(kLongSeconds));
}

class PlayerWnd : public test::GuiTest {
protected:
    // A panel of `mode` playing without picture, as big as a panel in the window.
    template <typename Panel = CPlayerWnd>
    std::unique_ptr<Panel> MakePanel(CPlayerWnd::PlayerMode mode)
    {
        auto panel = std::make_unique<Panel>(m_app.App(), mode);
        panel->SetVideoOutput("null");
        panel->SetObserver(&m_observer);
        panel->resize(700, 560);
        panel->show();
        return panel;
    }

    // An item for `path`, inspected by the engine.
    std::unique_ptr<ConversionItem> MakeItem(const std::string& path)
    {
        auto item = std::make_unique<ConversionItem>();
        EXPECT_EQ(item->InspectInput(m_app.App().Engine(), path), 1) << path;
        return item;
    }

    static bool WaitFor(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(condition, kGuardMs);
    }

    test::TestApp m_app;
    test::TempDir m_dir;
    CountingObserver m_observer;
};

QStringList ButtonTexts(QToolBar* bar)
{
    QStringList texts;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("|");
        else if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

// Each page gets its own set of buttons; the results page shows no range.
TEST_F(PlayerWnd, ModesHaveTheirButtonsAndRangeDisplay)
{
    auto input = MakePanel(CPlayerWnd::kInputMode);
    EXPECT_EQ(ButtonTexts(input->MainToolBar()),
              QStringList({"Preview", "Play Input", "Pause", "Stop", "|", "Set Starting Position",
                           "Set Ending Position"}));
    EXPECT_TRUE(input->PositionSlider()->SelectionShown());
    EXPECT_TRUE(input->TimeText()->Flags() & CTimeText::ShowRange);

    auto output = MakePanel(CPlayerWnd::kOutputMode);
    EXPECT_EQ(ButtonTexts(output->MainToolBar()),
              QStringList({"Play", "Play Input", "Pause", "Stop"}));
    EXPECT_FALSE(output->PositionSlider()->SelectionShown());
    EXPECT_FALSE(output->TimeText()->Flags() & CTimeText::ShowRange);
    EXPECT_TRUE(output->TimeText()->Flags() & CTimeText::TopLine);

    // The host's crop command joins the input page's toolbar; the host decides its state.
    QAction crop(QStringLiteral("Crop Video"));
    crop.setEnabled(false);
    input->SetCropAction(&crop);
    output->SetCropAction(&crop);
    EXPECT_EQ(ButtonTexts(input->MainToolBar()).last(), "Crop Video");
    EXPECT_FALSE(ButtonTexts(output->MainToolBar()).contains("Crop Video"));
    input->UpdateCommands();
    EXPECT_FALSE(crop.isEnabled());

    // Without an item nothing can be played; the slider waits disabled.
    for (QAction* action : {input->PreviewAction(), input->PlayInputAction(), input->PauseAction(),
                            input->StopAction(), input->SetStartAction()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(input->PositionSlider()->isEnabled());
    EXPECT_EQ(input->PositionSlider()->LineSize(), 1000);
    EXPECT_EQ(input->PositionSlider()->PageSize(), 10000);
}

// The controls stack up from the bottom edge; the volume sits at the right end of the toolbar
// row, or right after the playback buttons when the panel is too narrow for both.
TEST_F(PlayerWnd, LaysOutFromTheBottomEdge)
{
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    panel->resize(500, 300);
    const int toolBarWidth = panel->MainToolBar()->sizeHint().width();
    const int muteWidth = panel->MuteToolBar()->sizeHint().width();
    EXPECT_EQ(panel->VideoWindow()->geometry(), QRect(0, 0, 500, 241));
    EXPECT_EQ(panel->TimeText()->geometry(), QRect(0, 241, 500, 15));
    EXPECT_EQ(panel->PositionSlider()->geometry(), QRect(0, 256, 500, 19));
    EXPECT_EQ(panel->MainToolBar()->geometry(), QRect(0, 275, toolBarWidth, 25));
    EXPECT_EQ(panel->MuteToolBar()->geometry(), QRect(500 - 52 - muteWidth, 275, muteWidth, 25));
    EXPECT_EQ(panel->VolumeSlider()->geometry(), QRect(448, 275, 52, 25));

    panel->resize(toolBarWidth + 20, 300);
    EXPECT_EQ(panel->MuteToolBar()->geometry().left(), toolBarWidth);
    EXPECT_EQ(panel->VolumeSlider()->geometry().left(), toolBarWidth + muteWidth);
}

// An item's length and range show before anything plays; a range end of 0 means the end of
// the file, and the results page shows the output's length.
TEST_F(PlayerWnd, ShowsTheItemsLengthAndRange)
{
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    auto item = MakeItem(test::CachedClip("player-640x480-3s.mkv", Clip(3.0)));
    const int duration = item->inputInfo.DurationMs();
    ASSERT_GT(duration, 2900);
    item->rangeStart = 500;
    item->rangeEnd = 0;
    panel->SetItem(item.get());
    EXPECT_EQ(panel->PositionSlider()->Maximum(), duration);
    EXPECT_EQ(panel->PositionSlider()->SelectionStart(), 500);
    EXPECT_EQ(panel->PositionSlider()->SelectionEnd(), duration);
    EXPECT_EQ(panel->TimeText()->Duration(), duration);
    EXPECT_EQ(panel->TimeText()->RangeStart(), 500);
    EXPECT_EQ(panel->TimeText()->RangeEnd(), duration);
    EXPECT_TRUE(panel->PreviewAction()->isEnabled());

    panel->SetItem(nullptr);
    EXPECT_EQ(panel->PositionSlider()->Maximum(), 0);
    EXPECT_EQ(panel->TimeText()->Duration(), 0);
    EXPECT_EQ(panel->TimeText()->RangeEnd(), 0);
    EXPECT_FALSE(panel->PreviewAction()->isEnabled());
}

// Play, pause, resume with the same command, and stop: the state, the commands, the slider
// and the host's notifications follow, and Stop returns with the panel stopped.
TEST_F(PlayerWnd, PlaysPausesResumesAndStops)
{
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    auto item = MakeItem(LongClip());
    panel->SetItem(item.get());

    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.started == 1; }));
    EXPECT_TRUE(panel->IsPlaying());
    EXPECT_EQ(panel->CurrentPlayType(), CPlayerWnd::kPlayInput);
    EXPECT_TRUE(panel->PositionSlider()->isEnabled());
    EXPECT_NEAR(panel->PositionSlider()->Maximum(), item->inputInfo.DurationMs(), 100);
    EXPECT_EQ(panel->TimeText()->Duration(), panel->PositionSlider()->Maximum());
    EXPECT_EQ(panel->VideoWidth(), 640);
    EXPECT_EQ(panel->VideoHeight(), 480);
    EXPECT_TRUE(panel->PauseAction()->isEnabled());
    EXPECT_TRUE(panel->StopAction()->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return panel->PositionSlider()->Position() > 200; }));
    EXPECT_EQ(panel->TimeText()->Position(), panel->PositionSlider()->Position());

    panel->PauseAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel->IsPaused() && m_observer.pauseChanged == 1; }));
    EXPECT_FALSE(panel->PauseAction()->isEnabled());
    EXPECT_TRUE(panel->StopAction()->isEnabled());

    // Play Input on the paused input resumes it instead of starting again.
    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return panel->IsPlaying() && m_observer.pauseChanged == 2; }));
    EXPECT_EQ(m_observer.started, 1);

    panel->StopAction()->trigger();
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_FALSE(panel->PositionSlider()->isEnabled());
    EXPECT_EQ(panel->PositionSlider()->Position(), 0);
    EXPECT_GE(m_observer.stopped, 1);
    EXPECT_FALSE(panel->StopAction()->isEnabled());
    EXPECT_TRUE(panel->PlayInputAction()->isEnabled());
}

// A playback that runs to its end stops by itself; another can start at once.
TEST_F(PlayerWnd, PlaysToTheEndAndAgain)
{
    auto panel = MakePanel(CPlayerWnd::kOutputMode);
    auto item = MakeItem(test::CachedClip("player-320x240-1s.mkv", Clip(1.0, 320, 240)));
    item->outputPath = item->inputPath;
    item->outputInfo = item->inputInfo;
    panel->SetItem(item.get());
    EXPECT_EQ(panel->PositionSlider()->Maximum(), item->outputInfo.DurationMs());

    for (int round = 1; round <= 2; ++round) {
        panel->PlayAction()->trigger();
        EXPECT_EQ(panel->CurrentPlayType(), CPlayerWnd::kPlayOutput);
        ASSERT_TRUE(WaitFor([&] { return m_observer.stopped == round; }));
        EXPECT_EQ(m_observer.started, round);
        EXPECT_TRUE(panel->IsStopped());
    }
}

// A panel that notes what Play returned on its playback thread. The note is a queued call
// posted after Play has returned, so it arrives after every event the engine reported during the
// playback.
class PlayNotingPanel : public CPlayerWnd {
public:
    using CPlayerWnd::CPlayerWnd;
    // The playback thread runs the override: it ends before this part of the panel goes.
    ~PlayNotingPanel() override { Stop(); }
    int Play() override
    {
        const int result = CPlayerWnd::Play();
        QMetaObject::invokeMethod(
            this, [this, result] { played = result; }, Qt::QueuedConnection);
        return result;
    }
    std::optional<int> played;
};

// A file that is not there plays nothing and reports nothing; the panel stays stopped.
TEST_F(PlayerWnd, MissingFilePlaysNothing)
{
    auto panel = MakePanel<PlayNotingPanel>(CPlayerWnd::kInputMode);
    auto item = MakeItem(test::CachedClip("player-320x240-1s.mkv", Clip(1.0, 320, 240)));
    item->inputPath = m_dir.File("gone.mkv");
    panel->SetItem(item.get());
    EXPECT_EQ(panel->StartPlayback(CPlayerWnd::kPlayInput), 0);
    // The playback thread tries the file and ends on its own; what it reported is handled
    // before its note.
    ASSERT_TRUE(WaitFor([&] { return panel->played.has_value(); }));
    EXPECT_EQ(*panel->played, -1);
    EXPECT_TRUE(panel->IsStopped());
    EXPECT_EQ(m_observer.started, 0);
    EXPECT_EQ(m_observer.stopped, 0);
}

// The preview plays the input cut by the item's crop, with its replacement audio: the engine is
// given the cropped size and the replacement file, and the picture is laid out at the cropped
// size (the engine reports the size before the crop; the video window takes the margins off).
TEST_F(PlayerWnd, PreviewCropsAndReplacesTheAudio)
{
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    auto item = MakeItem(LongClip());
    test::ClipSpec tone;
    tone.video = false;
    tone.seconds = kLongSeconds;
    const std::string audio = m_dir.File("voice over.m4a");
    ASSERT_TRUE(test::MakeClip(audio, tone));
    ASSERT_TRUE(item->SetReplacementAudio(m_app.App().Engine(), audio));
    item->flags |= kItemCrop;
    item->cropLeft = 10;
    item->cropTop = 20;
    item->cropRight = 30;
    item->cropBottom = 40;
    panel->SetItem(item.get());

    panel->PreviewAction()->trigger();
    const std::optional<std::string> line = BuildPlayerCommandLine(panel->Options());
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("\"" + item->inputPath + "\""), std::string::npos) << *line;
    EXPECT_NE(line->find(" -vf crop=600:420:10:20 "), std::string::npos) << *line;
    EXPECT_NE(line->find(" -audiofile " + audio + " "), std::string::npos) << *line;

    ASSERT_TRUE(WaitFor([&] { return m_observer.started == 1; }));
    EXPECT_EQ(panel->VideoWindow()->CropMargins(), QMargins(10, 20, 30, 40));
    int32_t shown[2] = {0, 0};
    ASSERT_EQ(panel->GetProperty(VANTREL_PROPERTY_OUTPUT_SIZE, shown), 0);
    EXPECT_EQ(shown[0], 600);
    EXPECT_EQ(shown[1], 420);
    EXPECT_EQ(panel->VideoWindow()->ShownSize(), QSize(600, 420));

    // Playing the input as it is drops the crop.
    panel->PlayInputAction()->trigger();
    EXPECT_EQ(panel->VideoWindow()->CropMargins(), QMargins());
    EXPECT_EQ(panel->Options().cropWidth, -1);
    EXPECT_TRUE(panel->Options().audioFile.empty());
    panel->Stop();
}

// The range is set from the thumb while playing or paused; at the very start or end of the
// file only the slider's mark moves and the item keeps its range.
TEST_F(PlayerWnd, SetsTheRangeFromThePlayingPosition)
{
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    auto item = MakeItem(LongClip());
    item->rangeStart = 300;
    item->rangeEnd = 2500;
    panel->SetItem(item.get());
    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.started == 1; }));
    panel->PauseAction()->trigger();
    // The pause's own handling comes after every position the engine sent before it: the
    // thumb now stays where the test puts it.
    ASSERT_TRUE(WaitFor([&] { return m_observer.pauseChanged == 1; }));
    ASSERT_TRUE(panel->IsPaused());
    CRangeSlider* slider = panel->PositionSlider();

    slider->SetPosition(0);
    panel->SetStartAction()->trigger();
    EXPECT_EQ(slider->SelectionStart(), 0);
    EXPECT_EQ(item->rangeStart, 300);
    panel->Refresh();
    EXPECT_EQ(slider->SelectionStart(), 300);

    slider->SetPosition(slider->Maximum());
    panel->SetEndAction()->trigger();
    EXPECT_EQ(slider->SelectionEnd(), slider->Maximum());
    EXPECT_EQ(item->rangeEnd, 2500);

    item->flags = 0;
    slider->SetPosition(1200);
    panel->SetStartAction()->trigger();
    slider->SetPosition(2000);
    panel->SetEndAction()->trigger();
    EXPECT_TRUE(item->flags & kItemRange);
    EXPECT_EQ(item->rangeStart, 1200);
    EXPECT_EQ(item->rangeEnd, 2000);
    EXPECT_EQ(panel->TimeText()->RangeStart(), 1200);
    EXPECT_EQ(panel->TimeText()->RangeEnd(), 2000);
    panel->Stop();
}

// A panel that notes the seeks it sends to the engine, and each position of the engine's once
// the panel has handled it: after every position the playback thread posts a note of its own,
// which arrives after the panel's handling of that position.
class SeekRecordingPanel : public CPlayerWnd {
public:
    using CPlayerWnd::CPlayerWnd;
    // The playback thread runs the override: it ends before this part of the panel goes.
    ~SeekRecordingPanel() override { Stop(); }
    int Seek(double seconds, int type) override
    {
        seeks.emplace_back(seconds, type);
        return CPlayerWnd::Seek(seconds, type);
    }
    int OnPosition(double seconds) override
    {
        const int result = CPlayerWnd::OnPosition(seconds);
        const int ms = CTimeText::MillisecondsFromSeconds(seconds);
        QMetaObject::invokeMethod(
            this, [this, ms] { handled.push_back(ms); }, Qt::QueuedConnection);
        return result;
    }
    std::vector<std::pair<double, int>> seeks;
    std::vector<int> handled;  // milliseconds, in the engine's order
};

// Dragging the thumb moves only the time text, and the engine's positions leave the thumb
// alone; letting go seeks there.
TEST_F(PlayerWnd, DraggingTheThumbSeeksOnRelease)
{
    auto panel = MakePanel<SeekRecordingPanel>(CPlayerWnd::kInputMode);
    auto item = MakeItem(LongClip());
    panel->SetItem(item.get());
    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.started == 1; }));
    // The pause's own handling comes after every position the engine sent before it: the
    // thumb shows where the playback is held, and the drag goes a second on from there.
    panel->PauseAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.pauseChanged == 1; }));
    CRangeSlider* slider = panel->PositionSlider();
    const int paused = slider->Position();
    ASSERT_TRUE(panel->handled.empty() || panel->handled.back() == paused);
    const int goal = paused + 1000;
    const QPoint grab = slider->ThumbRect().center();
    const QPoint target(
        grab.x() + slider->PointFromPosition(goal) - slider->PointFromPosition(paused), grab.y());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grab);
    ASSERT_TRUE(slider->ThumbDragged());
    QMouseEvent move(QEvent::MouseMove, QPointF(target), slider->mapToGlobal(QPointF(target)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    const int dragged = slider->Position();
    EXPECT_NEAR(dragged, goal, 100);
    EXPECT_EQ(panel->TimeText()->Position(), dragged);

    // Resumed while the thumb is held, the engine's positions do not take the thumb. Those
    // handled after the resume's own handling were sent after the resume: once one of them
    // is past the paused place, the panel has handled playing positions.
    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.pauseChanged == 2; }));
    EXPECT_TRUE(panel->IsPlaying());
    const std::size_t resumed = panel->handled.size();
    ASSERT_TRUE(
        WaitFor([&] { return panel->handled.size() > resumed && panel->handled.back() > paused; }));
    EXPECT_EQ(slider->Position(), dragged);
    EXPECT_EQ(panel->TimeText()->Position(), dragged);

    EXPECT_TRUE(panel->seeks.empty());

    // Let go: the playback goes on from there.
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, target);
    ASSERT_EQ(panel->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(panel->seeks[0].first, dragged * 0.001);
    EXPECT_EQ(panel->seeks[0].second, VANTREL_SEEK_ABSOLUTE);
    ASSERT_TRUE(WaitFor([&] { return slider->Position() > dragged; }));
    panel->Stop();
}

// Volume and mute start from the settings; while muted, moving the volume is only stored, and
// unmuting sends the stored volume.
TEST_F(PlayerWnd, VolumeAndMuteFollowTheSettingsAndTheUser)
{
    m_app.App().Settings().volume = 30;
    m_app.App().Settings().mute = true;
    auto panel = MakePanel(CPlayerWnd::kInputMode);
    EXPECT_EQ(panel->GetVolume(), 30);
    EXPECT_EQ(panel->VolumeSlider()->value(), 30);
    EXPECT_EQ(panel->GetMute(), 1);
    EXPECT_EQ(ButtonTexts(panel->MuteToolBar()), QStringList({"Unmute"}));

    auto item = MakeItem(LongClip());
    panel->SetItem(item.get());
    panel->PlayInputAction()->trigger();
    ASSERT_TRUE(WaitFor([&] { return m_observer.started == 1; }));
    int32_t muted = 0;
    int32_t volume = 0;
    ASSERT_EQ(panel->GetProperty(VANTREL_PROPERTY_MUTE, &muted), 0);
    EXPECT_EQ(muted, 1);

    panel->VolumeSlider()->setValue(70);
    EXPECT_EQ(panel->GetVolume(), 70);
    ASSERT_EQ(panel->GetProperty(VANTREL_PROPERTY_MUTE, &muted), 0);
    EXPECT_EQ(muted, 1);

    panel->UnmuteAction()->trigger();
    EXPECT_EQ(ButtonTexts(panel->MuteToolBar()), QStringList({"Mute"}));
    ASSERT_EQ(panel->GetProperty(VANTREL_PROPERTY_MUTE, &muted), 0);
    ASSERT_EQ(panel->GetProperty(VANTREL_PROPERTY_VOLUME, &volume), 0);
    EXPECT_EQ(muted, 0);
    EXPECT_EQ(volume, 70);
    panel->Stop();
    // The panel never writes the settings back.
    EXPECT_EQ(m_app.App().Settings().volume, 30);
}

// A double click anywhere on the panel but its buttons is the host's Settings or Properties.
TEST_F(PlayerWnd, DoubleClickGoesToTheHost)
{
    auto panel = MakePanel(CPlayerWnd::kOutputMode);
    QSignalSpy spy(panel.get(), &CPlayerWnd::DoubleClicked);
    QTest::mouseDClick(panel->VideoWindow(), Qt::LeftButton);
    QTest::mouseDClick(panel->TimeText(), Qt::LeftButton);
    QTest::mouseDClick(panel->PositionSlider(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 3);
}

// The screen saver is kept off while a file plays when the setting asks for it, and given
// back when playback stops; with the setting off the panel leaves it alone.
class PlayerScreenSaver : public test::PrivateBus, public testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite()
    {
        test::StartApplication();
        PrivateBus::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        PrivateBus::TearDownTestSuite();
        test::EndApplication();
    }
};

TEST_P(PlayerScreenSaver, IsOffOnlyWhilePlaying)
{
    const bool disable = GetParam();
    const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    ASSERT_NO_FATAL_FAILURE(
        StartMock(service, QStringLiteral("/org/freedesktop/ScreenSaver"), service));
    ASSERT_NO_FATAL_FAILURE(AddMethod(QString(), QStringLiteral("Inhibit"), QStringLiteral("ss"),
                                      QStringLiteral("u"), QStringLiteral("ret = 42")));
    ASSERT_NO_FATAL_FAILURE(AddMethod(QString(), QStringLiteral("UnInhibit"), QStringLiteral("u"),
                                      QString(), QString()));

    test::TestApp app;
    app.App().Settings().disableScreenSaver = disable;
    CountingObserver observer;
    CPlayerWnd panel(app.App(), CPlayerWnd::kOutputMode);
    panel.SetVideoOutput("null");
    panel.SetObserver(&observer);
    panel.SetScreenSaverBus(Connection());
    ConversionItem item;
    ASSERT_EQ(item.InspectInput(app.App().Engine(), LongClip()), 1);
    panel.SetItem(&item);

    panel.PlayInputAction()->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return observer.started == 1; }));
    if (disable) {
        ASSERT_TRUE(test::WaitUntil([&] { return panel.ScreenSaver().Held(); }));
        EXPECT_EQ(GetMethodCalls(QStringLiteral("Inhibit")).size(), 1u);
    }
    panel.StopAction()->trigger();
    EXPECT_FALSE(panel.ScreenSaver().Held());
    if (disable) {
        ASSERT_TRUE(test::WaitUntil(
            [&] { return GetMethodCalls(QStringLiteral("UnInhibit")).size() == 1; }));
        EXPECT_EQ(GetMethodCalls(QStringLiteral("UnInhibit"))[0],
                  QVariantList{QVariant::fromValue(42u)});
    } else {
        // An Inhibit would have been sent at the start, on the connection that asks for the
        // log after it: the mock would have logged it first.
        EXPECT_TRUE(GetMethodCalls(QStringLiteral("Inhibit")).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Setting, PlayerScreenSaver, testing::Bool());

}  // namespace
}  // namespace pellumar
