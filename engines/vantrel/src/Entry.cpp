// The engine's single C entry: identify, initialise, close, play and the playback controls.
#include <dlfcn.h>
#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "ActivePlayback.h"
#include "PlaybackSession.h"
#include "vantrel/VantrelApi.h"

namespace {

int Identify(void* data)
{
    auto* record = static_cast<VantrelInfoRecord*>(data);
    if (record == nullptr || record->size != static_cast<int32_t>(sizeof(VantrelInfoRecord)))
        return VANTREL_ERROR_ARGUMENT;
    record->kind = VANTREL_KIND_PLAYBACK;
    return 0;
}

// The player library stays in memory once loaded, even when the program unloads this engine
// (as it does after every playback): it installs process-wide hooks (an X11 error handler,
// FFmpeg's and the sound system's global state) that must not point into unmapped code.
void KeepPlayerLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&mpv_create), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

int Initialise(void* data)
{
    const auto* record = static_cast<const VantrelInitRecord*>(data);
    if (record == nullptr || record->size != static_cast<int32_t>(sizeof(VantrelInitRecord)))
        return VANTREL_ERROR_ARGUMENT;
    // The record's main-window function is not needed: the picture goes only to the window
    // that a command line names with -wid.
    KeepPlayerLibrary();
    // The player reads numbers in the C convention and refuses to start under any other
    // LC_NUMERIC. Only that category is set, and only when it differs.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric == nullptr || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
    return 0;
}

int Play(const char* line, VantrelEventFunction callback)
{
    vantrel::PlaybackSession session(callback);
    int result = VANTREL_ERROR_BUSY;
    {
        const vantrel::ActivePlaybackScope scope(session);
        if (scope.Registered())
            result = session.Play(line);
    }
    if (result != 0 && !session.Error().empty() && std::getenv("VANTREL_LOG") != nullptr)
        std::fprintf(stderr, "[vantrel] %s\n", session.Error().c_str());
    return result;
}

int Dispatch(int code, void* data, intptr_t arg)
{
    using vantrel::PlaybackSession;
    using vantrel::WithActivePlayback;
    switch (code) {
        case VANTREL_IDENTIFY:
            return Identify(data);
        case VANTREL_INITIALISE:
            return Initialise(data);
        case VANTREL_CLOSE:
        case VANTREL_STOP:
            // Stopping when nothing plays is not an error.
            WithActivePlayback([](PlaybackSession& session) {
                session.RequestStop();
                return 0;
            });
            return 0;
        case VANTREL_PLAY:
            if (data == nullptr)
                return VANTREL_ERROR_ARGUMENT;
            return Play(static_cast<const char*>(data),
                        reinterpret_cast<VantrelEventFunction>(arg));
        case VANTREL_SEEK: {
            if (data == nullptr)
                return VANTREL_ERROR_ARGUMENT;
            const double seconds = *static_cast<const double*>(data);
            return WithActivePlayback(
                [&](PlaybackSession& session) { return session.Seek(seconds, arg); });
        }
        case VANTREL_PAUSE: {
            const bool paused = reinterpret_cast<intptr_t>(data) != 0;
            return WithActivePlayback(
                [&](PlaybackSession& session) { return session.Pause(paused); });
        }
        case VANTREL_GET_PROPERTY: {
            const intptr_t id = reinterpret_cast<intptr_t>(data);
            return WithActivePlayback([&](PlaybackSession& session) {
                return session.GetProperty(id, reinterpret_cast<void*>(arg));
            });
        }
        case VANTREL_SET_PROPERTY: {
            const intptr_t id = reinterpret_cast<intptr_t>(data);
            return WithActivePlayback(
                [&](PlaybackSession& session) { return session.SetProperty(id, arg); });
        }
        default:
            return VANTREL_ERROR_ARGUMENT;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Vantrel(int code, void* data, intptr_t arg)
{
    // Nothing may unwind into the caller, which may not be C++ at all.
    try {
        return Dispatch(code, data, arg);
    } catch (const std::exception&) {
        return VANTREL_ERROR_ARGUMENT;
    } catch (...) {
        return VANTREL_ERROR_ARGUMENT;
    }
}
