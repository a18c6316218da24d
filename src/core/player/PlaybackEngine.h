#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/base/EngineLibrary.h"
#include "core/player/PlayerOptions.h"
#include "vantrel/VantrelApi.h"

namespace pellumar {

// What a playback reports, on the thread that runs it (PlaybackEngine::Run). Each result is
// handed back to the engine, which does not use it.
class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    // Playback has begun; duration, video size and aspect can now be read (code 401).
    virtual int OnStarted() = 0;
    // Playback has ended or was stopped; the last event of a run that started.
    virtual int OnStopped() = 0;
    // 1 paused, 0 playing again.
    virtual int OnPauseChanged(int paused) = 0;
    virtual int OnPosition(double seconds) = 0;
    // The picture's size or aspect changed; read them again (401 with 3002 and 3003).
    virtual int OnVideoSizeChanged() = 0;
};

// The program's one playback engine: libVantrel2.so loaded from the program folder and driven
// through its single C entry. The constructor makes the object the process's binding: the
// event callback handed to the engine is a plain function that finds the binding through one
// process-wide pointer and forwards each event to the listener of the running Run. So there is
// one playback at a time in the process.
//
// Threads: every member may be called from any thread. Call runs at once with a Run on another
// thread (stop, pause, seek, volume), and from inside the listener's events. Unload, Load and
// the reload after a playback wait until no call is inside the engine; Unload first stops a
// running playback. A listener must not call Load, Unload or Run: that would deadlock.
class PlaybackEngine {
public:
    // File name of the engine library in the program folder.
    static constexpr const char* kLibraryName = "libVantrel2.so";

    PlaybackEngine();
    virtual ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Sends one command to the engine.
    // @return the engine's result (0 success); -1 when nothing is loaded
    virtual int Call(int code, void* data, intptr_t arg);

    // Frees any earlier library, then loads libVantrel2.so for the program folder (beside it,
    // else the installation's engine folder, else the bare name: FindEngineLibrary), checks
    // that it is a playback engine (101) and initialises it (102).
    // @retval true  loaded; the path is remembered for the reloads
    // @retval false nothing is loaded; `error` says why (the loader's own text when the
    //               library cannot be opened)
    virtual bool Load(const std::string& programFolder, std::string& error);

    // Stops a running playback (sending stop again until its Run has left the engine), closes
    // the engine (103) and frees the library. Does nothing when none is loaded.
    virtual void Unload();

    // Plays `options` on the calling thread (201) and returns when playback has ended. The
    // engine's events go to `listener` on this thread; without a listener the engine gets no
    // callback. Afterwards, with the reload flag set (the default), the library is unloaded and
    // loaded again from the remembered path, so every playback starts with a fresh engine.
    // @return the engine's result of 201; -1 when the command line cannot be built, nothing is
    //         loaded, or another Run is in progress
    virtual int Run(const PlayerOptions& options, PlaybackListener* listener);

    bool IsLoaded() const;
    // The path the library was loaded from; empty when none is loaded.
    std::string LibraryPath() const;

    bool ReloadAfterPlay() const { return m_reloadAfterPlay.load(); }
    void SetReloadAfterPlay(bool reload) { m_reloadAfterPlay.store(reload); }

    // The function the engine may ask for the program's main window, handed over at
    // initialisation (a change applies from the next load). nullptr restores the default,
    // which reports no window (0).
    void SetMainWindowProvider(VantrelMainWindowFunction provider);

private:
    static int ForwardEvent(int code, void* data);

    bool LoadLocked(const std::string& path, std::string& error);
    // Waits until no call is inside the engine, then closes and frees it.
    void UnloadLocked(std::unique_lock<std::mutex>& lock);
    void Reload();

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_calls = 0;  // calls inside the engine now
    EngineLibrary m_library{
        {kLibraryName, VANTREL_ENTRY_NAME, VANTREL_KIND_PLAYBACK, "playback engine"}};
    VantrelMainWindowFunction m_mainWindow = nullptr;
    std::atomic<bool> m_reloadAfterPlay{true};
    std::atomic<bool> m_running{false};
    std::atomic<PlaybackListener*> m_listener{nullptr};
};

}  // namespace pellumar
