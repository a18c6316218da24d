#include "core/engine/ConversionEngine.h"

#include <mutex>

#include "core/engine/MediaInfo.h"
#include "core/engine/ProgressSink.h"

namespace pellumar {

namespace {

// The sink of the conversion running on this thread. The engine calls back on the thread that
// called it and its callback carries no user data, so each thread keeps its own pointer; runs
// on other threads never see it.
thread_local ProgressSink* t_sink = nullptr;

// Sets this thread's sink for the lifetime of one run and restores the earlier one after it.
class SinkScope {
public:
    explicit SinkScope(ProgressSink* sink) : m_previous(t_sink) { t_sink = sink; }
    ~SinkScope() { t_sink = m_previous; }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;

private:
    ProgressSink* m_previous;
};

uintptr_t NoMainWindow()
{
    return 0;
}

// Commands after which an engine without the reentrant bit must be loaded afresh.
bool NeedsFreshLibrary(int code)
{
    return code == KESTRUM_CONVERT || code == KESTRUM_RECOGNISE || code == KESTRUM_MEDIA_INFO ||
           code == KESTRUM_DETECT_BORDERS;
}

// The engine's progress callback: forwards to this thread's sink. Returns 1 (stop) when there
// is no sink or the code is unknown, and when the sink throws, since nothing may unwind into
// the engine.
int ForwardProgress(int code, int value, intptr_t arg)
{
    ProgressSink* sink = t_sink;
    if (sink == nullptr)
        return 1;
    const int kind = value & 0xFFFF;
    try {
        switch (code) {
            case KESTRUM_PROGRESS_STARTED:
                sink->Started();
                return 0;
            case KESTRUM_PROGRESS_ENDED:
                sink->Ended();
                return 0;
            case KESTRUM_PROGRESS:
                if (kind == KESTRUM_VALUE_TOTAL) {
                    sink->Total(static_cast<std::int64_t>(arg));
                    return 0;
                }
                if (kind == KESTRUM_VALUE_POSITION) {
                    sink->Position(static_cast<std::int64_t>(arg));
                    return 0;
                }
                if (kind == KESTRUM_VALUE_SIZE_LIMIT) {
                    sink->SizeLimitReached();
                    return 0;
                }
                return 1;
            case KESTRUM_PROGRESS_TEXT: {
                const char* text = reinterpret_cast<const char*>(arg);
                const std::string copy = text != nullptr ? std::string(text) : std::string();
                if (kind == KESTRUM_TEXT_MESSAGE) {
                    sink->Text(ProgressSink::TextKind::Message, copy);
                    return 0;
                }
                if (kind == KESTRUM_TEXT_STATUS) {
                    sink->Text(ProgressSink::TextKind::Status, copy);
                    return 0;
                }
                return 1;
            }
            case KESTRUM_PROGRESS_CANCEL:
                return sink->CancelRequested() ? 1 : 0;
            default:
                return 1;
        }
    } catch (...) {
        return 1;
    }
}

}  // namespace

ConversionEngine::~ConversionEngine()
{
    Unload();
}

bool ConversionEngine::Load(const std::string& programFolder, std::string& error)
{
    std::unique_lock lock(m_mutex);
    UnloadLocked();
    return LoadLocked(m_library.PathIn(programFolder), error);
}

bool ConversionEngine::LoadLocked(const std::string& path, std::string& error)
{
    KestrumInfoRecord info{};
    KestrumInitRecord init{};
    init.mainWindow = m_mainWindow != nullptr ? m_mainWindow : &NoMainWindow;
    init.streamArray = &MediaInfo::AllocateStreams;
    if (!m_library.Open(path, info, init, error))
        return false;
    m_reentrant = (info.capabilities & KESTRUM_CAP_REENTRANT) != 0;
    m_fresh = true;
    return true;
}

void ConversionEngine::Unload()
{
    std::unique_lock lock(m_mutex);
    UnloadLocked();
}

void ConversionEngine::UnloadLocked()
{
    m_library.Close();
    m_reentrant = false;
    m_fresh = false;
}

bool ConversionEngine::IsLoaded() const
{
    std::shared_lock lock(m_mutex);
    return m_library.IsOpen();
}

bool ConversionEngine::IsReentrant() const
{
    std::shared_lock lock(m_mutex);
    return m_library.IsOpen() && m_reentrant;
}

std::string ConversionEngine::LibraryPath() const
{
    std::shared_lock lock(m_mutex);
    return m_library.Path();
}

void ConversionEngine::SetMainWindowProvider(KestrumMainWindowFunction provider)
{
    std::unique_lock lock(m_mutex);
    m_mainWindow = provider;
}

bool ConversionEngine::FreshLocked()
{
    if (!m_library.IsOpen())
        return false;
    if (m_reentrant || m_fresh)
        return true;
    const std::string path = m_library.Path();
    std::string error;
    UnloadLocked();
    return LoadLocked(path, error);
}

bool ConversionEngine::Prepare()
{
    {
        std::shared_lock lock(m_mutex);
        if (!m_library.IsOpen())
            return false;
        if (m_reentrant)
            return true;
    }
    std::unique_lock lock(m_mutex);
    return FreshLocked();
}

int ConversionEngine::Call(int code, void* data, intptr_t arg)
{
    {
        std::shared_lock lock(m_mutex);
        if (!m_library.IsOpen())
            return -1;
        if (m_reentrant || !NeedsFreshLibrary(code))
            return m_library.entry()(code, data, arg);
    }
    // A non-reentrant engine: reload unless fresh, then run the command alone. Another thread
    // may have loaded or unloaded in between, which FreshLocked checks again.
    std::unique_lock lock(m_mutex);
    if (!FreshLocked())
        return -1;
    if (!m_reentrant)
        m_fresh = false;
    return m_library.entry()(code, data, arg);
}

int ConversionEngine::Call(int code, void* data, intptr_t arg, ProgressSink* sink)
{
    const SinkScope scope(sink);
    return Call(code, data, arg);
}

KestrumProgressFunction ConversionEngine::ProgressFunction()
{
    return &ForwardProgress;
}

int ConversionEngine::Convert(const std::string& line, ProgressSink* sink)
{
    const intptr_t callback = sink != nullptr ? reinterpret_cast<intptr_t>(&ForwardProgress) : 0;
    return Call(KESTRUM_CONVERT, const_cast<char*>(line.c_str()), callback, sink);
}

}  // namespace pellumar
