#pragma once

#include <atomic>

#include "core/player/PlaybackEngine.h"
#include "core/player/PlayerOptions.h"
#include "core/player/VideoGeometry.h"

namespace pellumar {

// The playback side of the player: the options of the next playback, what the engine reported
// of the playing file (duration, video size, aspect), the playback state and the volume and
// mute the user chose. Play runs one playback on the calling thread through the process's
// PlaybackEngine; the engine's events come back to the On... members on that thread.
//
// Threads: Play and the events run on the playback thread; Pause, Stop, Seek, the volume and
// mute run on the user-interface thread while Play runs. Everything both sides touch is held
// in atomics. The options belong to whoever starts the playback and must not change while it
// runs.
class CPlaybackControl : public PlaybackListener {
public:
    enum State { kStopped = 0, kPlaying = 1, kPaused = 2 };

    explicit CPlaybackControl(PlaybackEngine* engine = nullptr);
    ~CPlaybackControl() override = default;
    CPlaybackControl(const CPlaybackControl&) = delete;
    CPlaybackControl& operator=(const CPlaybackControl&) = delete;

    void SetEngine(PlaybackEngine* engine) { m_engine = engine; }
    PlaybackEngine* Engine() const { return m_engine; }
    PlayerOptions& Options() { return m_options; }
    const PlayerOptions& Options() const { return m_options; }

    // Engine events. Started reads the duration, video size and aspect (all 0 when the engine
    // cannot tell), sends the volume and mute again, since every playback starts with a fresh
    // engine, and makes the state playing.
    int OnStarted() override;
    int OnStopped() override;
    int OnPauseChanged(int paused) override;
    int OnPosition(double seconds) override;
    // Reads the video size and aspect again.
    int OnVideoSizeChanged() override;

    // Plays the options' file and returns when playback has ended.
    // @return the engine's result; -1 at once, without any engine call or event, when the file
    //         does not exist or no engine is set
    virtual int Play();
    // 1 pauses, 0 resumes.
    virtual int Pause(int paused);
    // Asks the running playback to end (Play then returns).
    virtual int Stop();
    // Moves to `seconds` (type: VANTREL_SEEK_*) while playing or paused; otherwise does nothing
    // and returns 0.
    virtual int Seek(double seconds, int type);

    int GetState() const { return m_state.load(); }
    bool IsStopped() const { return GetState() == kStopped; }
    bool IsPlaying() const { return GetState() == kPlaying; }
    bool IsPaused() const { return GetState() == kPaused; }

    int GetVolume() const { return m_volume.load(); }
    // Stores the volume clamped to 0..100 and, unless muted, sends it to the engine.
    virtual void SetVolume(int volume);
    int GetMute() const { return m_mute.load(); }
    // Stores the flag; muting sends the mute, unmuting sends the stored volume again.
    virtual void SetMute(int mute);

    int GetProperty(int id, void* result);
    int SetProperty(int id, int value);

    double Duration() const { return m_duration.load(); }
    int VideoWidth() const { return m_videoWidth.load(); }
    int VideoHeight() const { return m_videoHeight.load(); }
    float Aspect() const { return m_aspect.load(); }
    int Zoom() const { return m_zoom.load(); }
    void SetZoom(int zoom) { m_zoom.store(zoom); }
    // What the video window lays the picture out by.
    VideoGeometry Geometry() const;

protected:
    void SetState(State state) { m_state.store(state); }

private:
    int Call(int code, void* data, intptr_t arg);
    void ClearMediaValues();
    void ReadVideoSize();

    PlayerOptions m_options;
    PlaybackEngine* m_engine = nullptr;
    std::atomic<double> m_duration{0.0};
    std::atomic<int> m_videoWidth{0};
    std::atomic<int> m_videoHeight{0};
    std::atomic<float> m_aspect{0.0f};
    std::atomic<int> m_zoom{100};
    std::atomic<int> m_state{kStopped};
    std::atomic<int> m_volume{50};
    std::atomic<int> m_mute{0};
};

}  // namespace pellumar
