#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "core/player/CPlaybackControl.h"
#include "core/player/PlaybackThread.h"
#include "widgets/ui/UiResources.h"

class QDBusConnection;
class QToolBar;

namespace pellumar {

class CRangeSlider;
class CTimeText;
class CVideoWnd;
class CVolumeSlider;
class ConverterApp;
class PlayerObserver;
class ScreenSaverInhibitor;
struct ConversionItem;

// The player panel beside the input and results lists: the video, the time display, the
// position slider (with the item's time range on the input page), the playback toolbar, the
// mute button and the volume slider. It plays one conversion item at a time, which the host
// page points it at (SetItem) and takes away (SetItem(nullptr)) before the item goes; the
// panel never owns it.
//
// The input page (kInputMode) plays the input or previews it with the item's crop and
// replacement audio, and sets the item's range start and end from the playing position. The
// results page (kOutputMode) plays the converted file or its input, without the range.
//
// Each playback runs on a thread of its own (PlaybackThread), blocking in the engine; the
// engine's events come back on it and reach the controls as queued calls. Stop waits for that
// thread and delivers what it reported before returning, so after Stop the panel shows the
// stopped state.
//
// Threads: user-interface thread, except the event overrides, which the playback thread calls.
class CPlayerWnd : public QWidget, public CPlaybackControl {
    Q_OBJECT

public:
    enum PlayerMode { kInputMode = 0, kOutputMode = 1 };
    enum PlayType { kPlayInput = 0, kPlayOutput = 1, kPreview = 2 };

    // The panel's controls: video window, time display, position slider, toolbar row.
    static constexpr int kTimeHeight = 15;
    static constexpr int kSliderHeight = 19;
    static constexpr int kToolBarHeight = 25;
    static constexpr int kVolumeWidth = 52;

    // Builds the panel for `mode`, bound to the application's playback engine, with the volume
    // and mute of the settings.
    CPlayerWnd(ConverterApp& app, PlayerMode mode, QWidget* parent = nullptr);
    // Stops the playback and waits for its thread.
    ~CPlayerWnd() override;

    PlayerMode Mode() const { return m_mode; }
    // Stops the playback, then shows `item` (or none) ready to play.
    void SetItem(ConversionItem* item);
    ConversionItem* Item() const { return m_item; }
    // The play-state picture of a host's row showing `item`: playing or paused while the
    // panel plays it, none otherwise.
    std::optional<UiResources::Picture> PlayStatePicture(const ConversionItem* item) const;
    // Shows the item's length and range again, after the host changed its settings.
    void Refresh();
    void SetObserver(PlayerObserver* observer) { m_observer = observer; }

    // Starts playing the current item: its input, its output or the preview of its input with
    // its crop and replacement audio. A running playback is stopped first.
    // @return 0 when the playback thread runs; -1 with no item or when no thread can be made
    int StartPlayback(PlayType type);
    PlayType CurrentPlayType() const { return m_playType; }
    // Asks the engine to stop and waits for the playback thread, serving the events it sent.
    int Stop() override;

    // The host's crop command, shown at the end of the playback toolbar on the input page;
    // the host decides when it is enabled. Not shown without one.
    void SetCropAction(QAction* action);
    // The engine's video output for every playback ("null": no picture). Empty at first:
    // the engine draws into the panel's video surface.
    void SetVideoOutput(std::string driver) { m_videoOutput = std::move(driver); }

    // The commands, as their buttons run them.
    void PlayCommand();
    void PreviewCommand();
    void PlayInputCommand();
    void PauseCommand();
    void StopCommand();
    void SetStartingPosition();
    void SetEndingPosition();
    // Enables and shows the commands by the playback state.
    void UpdateCommands();

    // The panel's parts, for the host pages and for tests.
    CVideoWnd* VideoWindow() const { return m_video; }
    CTimeText* TimeText() const { return m_time; }
    CRangeSlider* PositionSlider() const { return m_position; }
    CVolumeSlider* VolumeSlider() const { return m_volume; }
    QToolBar* MainToolBar() const { return m_mainBar; }
    QToolBar* MuteToolBar() const { return m_muteBar; }
    QAction* PlayAction() const { return m_play; }
    QAction* PreviewAction() const { return m_preview; }
    QAction* PlayInputAction() const { return m_playInput; }
    QAction* PauseAction() const { return m_pause; }
    QAction* StopAction() const { return m_stop; }
    QAction* SetStartAction() const { return m_setStart; }
    QAction* SetEndAction() const { return m_setEnd; }
    QAction* MuteAction() const { return m_mute; }
    QAction* UnmuteAction() const { return m_unmute; }
    ScreenSaverInhibitor& ScreenSaver() const { return *m_screenSaver; }
    // The bus the screen saver is asked on: the session bus at first; tests use a private one.
    void SetScreenSaverBus(const QDBusConnection& connection);

    // Playback thread: each event is handed to the user-interface thread as a queued call.
    int OnStarted() override;
    int OnStopped() override;
    int OnPauseChanged(int paused) override;
    int OnPosition(double seconds) override;
    int OnVideoSizeChanged() override;

Q_SIGNALS:
    // A double click on the panel: the host's Settings (input page) or Properties (results
    // page) command.
    void DoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildToolBars();
    void LayOut();
    void PlayOrResume(PlayType type);
    // Shows the item's length, range and position for a playback of `type`.
    void RefreshFor(PlayType type);
    std::uintptr_t EmbeddingWindow() const;
    // The engine's options for a playback of `type`, and the crop the video window shows.
    void FillOptions(PlayType type);

    // The engine's events on the user-interface thread.
    void HandleStarted();
    void HandleStopped();
    void HandlePauseChanged();
    void HandlePosition(int ms);
    void HandleThreadEnded(std::uint64_t playback);

    ConverterApp& m_app;
    PlayerMode m_mode;
    ConversionItem* m_item = nullptr;
    PlayType m_playType = kPlayInput;
    PlayerObserver* m_observer = nullptr;
    std::string m_videoOutput;
    ScreenSaverInhibitor* m_screenSaver = nullptr;

    PlaybackThread m_thread;

    CVideoWnd* m_video = nullptr;
    CTimeText* m_time = nullptr;
    CRangeSlider* m_position = nullptr;
    CVolumeSlider* m_volume = nullptr;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_muteBar = nullptr;
    QAction* m_play = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_playInput = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_separator = nullptr;
    QAction* m_setStart = nullptr;
    QAction* m_setEnd = nullptr;
    QPointer<QAction> m_crop;  // the host's
    QAction* m_mute = nullptr;
    QAction* m_unmute = nullptr;
};

}  // namespace pellumar
