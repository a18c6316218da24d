#include "ActivePlayback.h"

#include <mutex>
#include <shared_mutex>

namespace vantrel {

namespace {

// Controls hold the lock shared; registering and ending take it alone. The play thread holds
// nothing while it plays, so controls from inside its event callback go through.
std::shared_mutex g_mutex;
PlaybackSession* g_session = nullptr;

}  // namespace

ActivePlaybackScope::ActivePlaybackScope(PlaybackSession& session)
{
    std::unique_lock lock(g_mutex);
    if (g_session == nullptr) {
        g_session = &session;
        m_registered = true;
    }
}

ActivePlaybackScope::~ActivePlaybackScope()
{
    if (!m_registered)
        return;
    std::unique_lock lock(g_mutex);
    g_session = nullptr;
}

int WithActivePlayback(const std::function<int(PlaybackSession&)>& control)
{
    std::shared_lock lock(g_mutex);
    if (g_session == nullptr)
        return VANTREL_ERROR_ARGUMENT;
    return control(*g_session);
}

}  // namespace vantrel
