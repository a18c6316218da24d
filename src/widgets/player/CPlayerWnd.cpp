#include "widgets/player/CPlayerWnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolBar>

#include "core/app/ConverterApp.h"
#include "core/engine/ConversionItem.h"
#include "core/player/ItemPlayback.h"
#include "core/player/PlayerObserver.h"
#include "desktop/ScreenSaver.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/player/CTimeText.h"
#include "widgets/player/CVideoSurface.h"
#include "widgets/player/CVideoWnd.h"
#include "widgets/player/CVolumeSlider.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {
namespace {

const QColor kSliderBackground(238, 238, 238);
// Position slider steps, in milliseconds.
constexpr int kLineSize = 1000;
constexpr int kPageSize = 10000;
constexpr int kPositionThumbLength = 32;

QToolBar* MakeToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 15));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; background: transparent; }"));
    return bar;
}

}  // namespace

CPlayerWnd::CPlayerWnd(ConverterApp& app, PlayerMode mode, QWidget* parent)
    : QWidget(parent), CPlaybackControl(&app.Player()), m_app(app), m_mode(mode)
{
    setObjectName(QStringLiteral("Player"));
    setWindowTitle(QStringLiteral("Player"));
    m_screenSaver = new ScreenSaverInhibitor(this);
    BuildToolBars();
    BuildControls();

    SetVolume(m_app.Settings().volume);
    SetMute(m_app.Settings().mute ? 1 : 0);
    m_volume->setValue(GetVolume());
    SetZoom(100);

    LayOut();
    UpdateCommands();
}

CPlayerWnd::~CPlayerWnd()
{
    Stop();
}

void CPlayerWnd::BuildControls()
{
    m_video = new CVideoWnd(this);
    m_video->SetGeometrySource([this] { return Geometry(); });
    connect(m_video, &CVideoWnd::DoubleClicked, this, &CPlayerWnd::DoubleClicked);

    m_time =
        new CTimeText(CTimeText::TopLine | (m_mode == kInputMode ? CTimeText::ShowRange : 0), this);

    m_position = new CRangeSlider(this);
    m_position->SetBackgroundColor(kSliderBackground);
    m_position->SetSelectionShown(m_mode == kInputMode);
    m_position->SetThumbLength(kPositionThumbLength);
    m_position->SetRange(0, 0);
    m_position->SetSelection(0, 0);
    m_position->SetLineSize(kLineSize);
    m_position->SetPageSize(kPageSize);
    m_position->setEnabled(false);
    // Dragging moves only the time text; the engine seeks when the thumb is let go.
    connect(m_position, &CRangeSlider::PositionTracking, this,
            [this](int position, int, int) { m_time->SetPosition(position); });
    connect(m_position, &CRangeSlider::PositionSet, this,
            [this](int position, int, int) { Seek(position * 0.001, VANTREL_SEEK_ABSOLUTE); });

    m_volume = new CVolumeSlider(this);
    m_volume->SetBackgroundColor(kSliderBackground);
    m_volume->setRange(0, 100);
    // Every change of the slider, whether dragged, clicked, wheeled or keyed, is the volume.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        if (Engine() != nullptr)
            SetVolume(value);
    });

    // The video window reports its own double clicks (and those on the surface); the time
    // display and the sliders hand theirs to the panel. The toolbar buttons take a double
    // click as two clicks.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_time, m_position, m_volume})
        widget->installEventFilter(this);
}

void CPlayerWnd::BuildToolBars()
{
    using Picture = UiResources::Picture;
    const UiResources& resources = UiResources::Instance();
    auto make = [this, &resources](Picture picture, const QString& text,
                                   void (CPlayerWnd::*command)()) {
        auto* action = new QAction(resources.Icon(picture), text, this);
        action->setToolTip(text);
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    m_play = make(Picture::Play, QStringLiteral("Play"), &CPlayerWnd::PlayCommand);
    m_preview = make(Picture::Preview, QStringLiteral("Preview"), &CPlayerWnd::PreviewCommand);
    m_playInput =
        make(Picture::PlayInput, QStringLiteral("Play Input"), &CPlayerWnd::PlayInputCommand);
    m_pause = make(Picture::Pause, QStringLiteral("Pause"), &CPlayerWnd::PauseCommand);
    m_stop = make(Picture::Stop, QStringLiteral("Stop"), &CPlayerWnd::StopCommand);
    m_setStart = make(Picture::SetStart, QStringLiteral("Set Starting Position"),
                      &CPlayerWnd::SetStartingPosition);
    m_setEnd = make(Picture::SetEnd, QStringLiteral("Set Ending Position"),
                    &CPlayerWnd::SetEndingPosition);
    m_mute = new QAction(resources.Icon(Picture::Mute), QStringLiteral("Mute"), this);
    connect(m_mute, &QAction::triggered, this, [this] {
        SetMute(1);
        UpdateCommands();
    });
    m_unmute = new QAction(resources.Icon(Picture::Unmute), QStringLiteral("Unmute"), this);
    connect(m_unmute, &QAction::triggered, this, [this] {
        SetMute(0);
        UpdateCommands();
    });

    // The input page previews and sets the range; the results page plays the converted file.
    m_mainBar = MakeToolBar(this);
    m_mainBar->setObjectName(QStringLiteral("playerToolBar"));
    if (m_mode == kOutputMode)
        m_mainBar->addAction(m_play);
    else
        m_mainBar->addAction(m_preview);
    m_mainBar->addAction(m_playInput);
    m_mainBar->addAction(m_pause);
    m_mainBar->addAction(m_stop);
    if (m_mode == kInputMode) {
        m_separator = m_mainBar->addSeparator();
        m_mainBar->addAction(m_setStart);
        m_mainBar->addAction(m_setEnd);
    }

    m_muteBar = MakeToolBar(this);
    m_muteBar->setObjectName(QStringLiteral("muteToolBar"));
    m_muteBar->addAction(m_mute);
    m_muteBar->addAction(m_unmute);
}

void CPlayerWnd::SetScreenSaverBus(const QDBusConnection& connection)
{
    delete m_screenSaver;
    m_screenSaver = new ScreenSaverInhibitor(connection, this);
}

void CPlayerWnd::SetCropAction(QAction* action)
{
    if (m_mode != kInputMode || m_crop == action)
        return;
    if (m_crop != nullptr)
        m_mainBar->removeAction(m_crop);
    m_crop = action;
    if (m_crop != nullptr)
        m_mainBar->addAction(m_crop);
    LayOut();
}

bool CPlayerWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        Q_EMIT DoubleClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CPlayerWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT DoubleClicked();
}

void CPlayerWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// The video takes everything above the time display, the position slider and the toolbar row;
// the mute button and the volume slider sit at the right end of the row, or right after the
// playback toolbar when the panel is too narrow for both.
void CPlayerWnd::LayOut()
{
    const int width = this->width();
    const int height = this->height();
    if (width <= 0 || height <= 0 || isMinimized())
        return;
    const int bottom = kTimeHeight + kSliderHeight + kToolBarHeight;
    m_video->setGeometry(0, 0, width, std::max(0, height - bottom));
    m_time->setGeometry(0, height - bottom, width, kTimeHeight);
    m_position->setGeometry(0, height - bottom + kTimeHeight, width, kSliderHeight);

    const int toolBarTop = height - kToolBarHeight;
    const int mainWidth = m_mainBar->sizeHint().width();
    m_mainBar->setGeometry(0, toolBarTop, mainWidth, kToolBarHeight);
    const int muteWidth = m_muteBar->sizeHint().width();
    int muteLeft = width - kVolumeWidth - muteWidth;
    int volumeLeft = width - kVolumeWidth;
    if (muteLeft < mainWidth) {
        muteLeft = mainWidth;
        volumeLeft = mainWidth + muteWidth;
    }
    m_muteBar->setGeometry(muteLeft, toolBarTop, muteWidth, kToolBarHeight);
    m_volume->setGeometry(volumeLeft, toolBarTop, kVolumeWidth, kToolBarHeight);
    m_video->show();
    update();
}

void CPlayerWnd::UpdateCommands()
{
    const bool hasItem = m_item != nullptr;
    const bool playing = IsPlaying();
    const bool active = !IsStopped();
    m_play->setEnabled(hasItem);
    m_preview->setEnabled(hasItem);
    m_playInput->setEnabled(hasItem);
    m_pause->setEnabled(playing);
    m_stop->setEnabled(active);
    m_setStart->setEnabled(active);
    m_setEnd->setEnabled(active);
    const bool muted = GetMute() != 0;
    m_mute->setVisible(!muted);
    m_unmute->setVisible(muted);
    LayOut();
}

void CPlayerWnd::SetItem(ConversionItem* item)
{
    Stop();
    m_item = item;
    m_position->setEnabled(false);
    m_position->update();
    RefreshFor(m_mode == kOutputMode ? kPlayOutput : kPlayInput);
    UpdateCommands();
}

std::optional<UiResources::Picture> CPlayerWnd::PlayStatePicture(const ConversionItem* item) const
{
    if (item == nullptr || item != m_item)
        return std::nullopt;
    if (IsPlaying())
        return UiResources::Picture::Playing;
    if (IsPaused())
        return UiResources::Picture::Paused;
    return std::nullopt;
}

void CPlayerWnd::Refresh()
{
    if (m_item != nullptr)
        RefreshFor(kPlayInput);
}

void CPlayerWnd::RefreshFor(PlayType type)
{
    if (m_item == nullptr) {
        m_position->SetRange(0, 0);
        m_position->SetSelection(0, 0);
        m_time->SetDuration(0);
        m_time->SetPosition(0);
        m_time->SetRangeStart(0);
        m_time->SetRangeEnd(0);
        return;
    }
    if (type == kPlayOutput) {
        const int duration = m_item->outputInfo.DurationMs();
        m_position->SetRange(0, duration);
        m_time->SetDuration(duration);
        m_time->SetPosition(0);
        return;
    }
    const int duration = m_item->inputInfo.DurationMs();
    const int end = m_item->rangeEnd > 0 ? m_item->rangeEnd : duration;
    m_position->SetRange(0, duration);
    m_position->SetSelection(m_item->rangeStart, end);
    m_time->SetDuration(duration);
    if (!IsPlaying())
        m_time->SetPosition(0);
    m_time->SetRangeStart(m_item->rangeStart);
    m_time->SetRangeEnd(end);
}

std::uintptr_t CPlayerWnd::EmbeddingWindow() const
{
    // The engine embeds its picture into an X11 window; elsewhere it opens a window of its own.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    return static_cast<std::uintptr_t>(m_video->Surface()->winId());
}

void CPlayerWnd::FillOptions(PlayType type)
{
    const PlaySource source = type == kPlayOutput ? PlaySource::Output
                              : type == kPreview  ? PlaySource::Preview
                                                  : PlaySource::Input;
    const std::optional<CropMargins> crop = FillPlayerOptions(*m_item, source, Options());
    Options().window = EmbeddingWindow();
    Options().videoOutput = m_videoOutput;
    if (crop)
        m_video->SetCropMargins(QMargins(crop->left, crop->top, crop->right, crop->bottom));
    else
        m_video->ClearCropMargins();
}

int CPlayerWnd::StartPlayback(PlayType type)
{
    if (m_item == nullptr)
        return -1;
    // The previous playback ends first: its thread still reads the options it was given.
    Stop();
    m_playType = type;
    FillOptions(type);
    // The engine's own stop, not this panel's Stop, which waits for the playback thread.
    const std::uint64_t playback = m_thread.Start(
        {[this] { Play(); }, [this] { CPlaybackControl::Stop(); }}, [this](std::uint64_t ended) {
            QMetaObject::invokeMethod(
                this, [this, ended] { HandleThreadEnded(ended); }, Qt::QueuedConnection);
        });
    if (playback == 0)
        return -1;
    RefreshFor(type);
    UpdateCommands();
    return 0;
}

int CPlayerWnd::Stop()
{
    const int result = CPlaybackControl::Stop();
    if (!m_thread.Stop())
        return result;
    // Deliver what the playback reported before it ended, so the controls show the stop now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!IsStopped()) {
        // The engine ended without its stopped event.
        SetState(kStopped);
        HandleStopped();
    }
    return result;
}

void CPlayerWnd::HandleThreadEnded(std::uint64_t playback)
{
    m_thread.Ended(playback);
    UpdateCommands();
}

// --- events from the playback thread --------------------------------------------------------

int CPlayerWnd::OnStarted()
{
    CPlaybackControl::OnStarted();
    QMetaObject::invokeMethod(
        this, [this] { HandleStarted(); }, Qt::QueuedConnection);
    return 0;
}

int CPlayerWnd::OnStopped()
{
    CPlaybackControl::OnStopped();
    QMetaObject::invokeMethod(
        this, [this] { HandleStopped(); }, Qt::QueuedConnection);
    return 0;
}

int CPlayerWnd::OnPauseChanged(int paused)
{
    CPlaybackControl::OnPauseChanged(paused);
    QMetaObject::invokeMethod(
        this, [this] { HandlePauseChanged(); }, Qt::QueuedConnection);
    return 0;
}

int CPlayerWnd::OnPosition(double seconds)
{
    const int ms = CTimeText::MillisecondsFromSeconds(seconds);
    QMetaObject::invokeMethod(
        this, [this, ms] { HandlePosition(ms); }, Qt::QueuedConnection);
    return 0;
}

int CPlayerWnd::OnVideoSizeChanged()
{
    CPlaybackControl::OnVideoSizeChanged();
    QMetaObject::invokeMethod(
        this, [this] { m_video->OnVideoSizeChanged(); }, Qt::QueuedConnection);
    return 0;
}

// --- the same events on the user-interface thread -------------------------------------------

void CPlayerWnd::HandleStarted()
{
    m_video->LayoutSurface();
    const int duration = CTimeText::MillisecondsFromSeconds(Duration());
    m_position->SetRange(0, duration);
    m_time->SetDuration(duration);
    m_position->setEnabled(true);
    if (m_app.Settings().disableScreenSaver)
        m_screenSaver->Inhibit();
    if (m_observer != nullptr)
        m_observer->PlayerStarted();
    UpdateCommands();
}

void CPlayerWnd::HandleStopped()
{
    m_position->SetPosition(0);
    m_position->setEnabled(false);
    m_screenSaver->Release();
    if (m_observer != nullptr)
        m_observer->PlayerStopped();
    m_video->Surface()->hide();
    UpdateCommands();
}

void CPlayerWnd::HandlePauseChanged()
{
    if (m_observer != nullptr)
        m_observer->PlayerPauseChanged();
    UpdateCommands();
}

void CPlayerWnd::HandlePosition(int ms)
{
    if (m_position->ThumbDragged())
        return;
    m_position->SetPosition(ms);
    m_time->SetPosition(ms);
}

// --- commands -------------------------------------------------------------------------------

// A paused playback of the same kind goes on; otherwise a new one starts.
void CPlayerWnd::PlayOrResume(PlayType type)
{
    if (m_item == nullptr)
        return;
    if (IsPaused() && m_playType == type)
        Pause(0);
    else
        StartPlayback(type);
}

void CPlayerWnd::PlayCommand()
{
    PlayOrResume(kPlayOutput);
}

void CPlayerWnd::PreviewCommand()
{
    PlayOrResume(kPreview);
}

void CPlayerWnd::PlayInputCommand()
{
    PlayOrResume(kPlayInput);
}

void CPlayerWnd::PauseCommand()
{
    if (IsPlaying())
        Pause(1);
}

void CPlayerWnd::StopCommand()
{
    if (IsStopped())
        return;
    Stop();
    if (m_observer != nullptr)
        m_observer->PlayerStopped();
}

// The range start and end come from the thumb. At the very start or end of the file the
// slider shows the mark there but the item keeps its range as it was.
void CPlayerWnd::SetStartingPosition()
{
    if (IsStopped())
        return;
    const int position = m_position->Position();
    m_position->SetSelectionStart(position);
    if (position > 0 && m_item != nullptr) {
        m_item->flags |= kItemRange;
        m_item->rangeStart = position;
        RefreshFor(kPlayInput);
    }
}

void CPlayerWnd::SetEndingPosition()
{
    if (IsStopped())
        return;
    const int position = m_position->Position();
    m_position->SetSelectionEnd(position);
    if (position < m_position->Maximum() && m_item != nullptr) {
        m_item->flags |= kItemRange;
        m_item->rangeEnd = position;
        RefreshFor(kPlayInput);
    }
}

}  // namespace pellumar
