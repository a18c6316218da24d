#include "core/player/PlaybackEngine.h"

#include <chrono>
#include <optional>
#include <thread>

namespace pellumar {

namespace {

// The binding whose listener receives the engine's events: the last one constructed or run.
std::atomic<PlaybackEngine*> g_binding{nullptr};

// How often Unload repeats its stop while a playback has not yet ended.
constexpr auto kStopRetry = std::chrono::milliseconds(20);

uintptr_t NoMainWindow()
{
    return 0;
}

}  // namespace

PlaybackEngine::PlaybackEngine()
{
    g_binding.store(this);
}

PlaybackEngine::~PlaybackEngine()
{
    Unload();
    PlaybackEngine* self = this;
    g_binding.compare_exchange_strong(self, nullptr);
}

int PlaybackEngine::ForwardEvent(int code, void* data)
{
    PlaybackEngine* binding = g_binding.load();
    PlaybackListener* listener = binding != nullptr ? binding->m_listener.load() : nullptr;
    if (listener == nullptr)
        return 1;
    // Nothing may unwind into the engine.
    try {
        switch (code) {
            case VANTREL_EVENT_STARTED:
                return listener->OnStarted();
            case VANTREL_EVENT_STOPPED:
                return listener->OnStopped();
            case VANTREL_EVENT_PAUSE:
                return listener->OnPauseChanged(data != nullptr ? 1 : 0);
            case VANTREL_EVENT_POSITION:
                return data != nullptr ? listener->OnPosition(*static_cast<const double*>(data))
                                       : 1;
            case VANTREL_EVENT_VIDEO_SIZE:
                return listener->OnVideoSizeChanged();
            default:
                return 1;
        }
    } catch (...) {
        return 1;
    }
}

int PlaybackEngine::Call(int code, void* data, intptr_t arg)
{
    VantrelEntryFunction entry = nullptr;
    {
        std::lock_guard lock(m_mutex);
        entry = m_library.entry();
        if (entry == nullptr)
            return -1;
        ++m_calls;
    }
    const int result = entry(code, data, arg);
    {
        std::lock_guard lock(m_mutex);
        if (--m_calls == 0)
            m_idle.notify_all();
    }
    return result;
}

bool PlaybackEngine::Load(const std::string& programFolder, std::string& error)
{
    Unload();
    std::unique_lock lock(m_mutex);
    UnloadLocked(lock);
    return LoadLocked(m_library.PathIn(programFolder), error);
}

bool PlaybackEngine::LoadLocked(const std::string& path, std::string& error)
{
    VantrelInfoRecord info{};
    VantrelInitRecord init{};
    init.mainWindow = m_mainWindow != nullptr ? m_mainWindow : &NoMainWindow;
    return m_library.Open(path, info, init, error);
}

void PlaybackEngine::Unload()
{
    // A running playback ends first, or its Run would hold the engine until the file's end
    // (for ever with "-idle"). A stop that reaches the engine before it has begun to play is
    // lost, so it is repeated until the Run has come back from the engine. Run never waits for
    // this thread, so the loop ends.
    while (m_running.load()) {
        Call(VANTREL_STOP, nullptr, 0);
        std::this_thread::sleep_for(kStopRetry);
    }
    std::unique_lock lock(m_mutex);
    UnloadLocked(lock);
}

void PlaybackEngine::UnloadLocked(std::unique_lock<std::mutex>& lock)
{
    m_idle.wait(lock, [this] { return m_calls == 0; });
    m_library.Close();
}

void PlaybackEngine::Reload()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_calls == 0; });
    // Unloaded meanwhile (at exit, say): stays unloaded.
    if (!m_library.IsOpen())
        return;
    const std::string path = m_library.Path();
    UnloadLocked(lock);
    std::string error;
    LoadLocked(path, error);
}

bool PlaybackEngine::IsLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_library.IsOpen();
}

std::string PlaybackEngine::LibraryPath() const
{
    std::lock_guard lock(m_mutex);
    return m_library.Path();
}

void PlaybackEngine::SetMainWindowProvider(VantrelMainWindowFunction provider)
{
    std::lock_guard lock(m_mutex);
    m_mainWindow = provider;
}

int PlaybackEngine::Run(const PlayerOptions& options, PlaybackListener* listener)
{
    const std::optional<std::string> line = BuildPlayerCommandLine(options);
    if (!line)
        return -1;
    if (m_running.exchange(true))
        return -1;
    // The events of this run come to this binding, also when another one was made after it.
    g_binding.store(this);
    m_listener.store(listener);
    const intptr_t callback = listener != nullptr ? reinterpret_cast<intptr_t>(&ForwardEvent) : 0;
    const int result = Call(VANTREL_PLAY, const_cast<char*>(line->c_str()), callback);
    m_listener.store(nullptr);
    m_running.store(false);
    if (m_reloadAfterPlay.load())
        Reload();
    return result;
}

}  // namespace pellumar
