#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "MpvHandle.h"
#include "PlayRequest.h"
#include "vantrel/VantrelApi.h"

namespace vantrel {

// One play command: the player instance, its event loop and the controls that reach it.
//
// Threads: Play runs on the thread of the play command and calls the event callback there.
// RequestStop, Seek, Pause, GetProperty and SetProperty may be called from any thread, also
// from inside the callback, for as long as the object lives; the owner keeps it alive (and
// keeps other threads out, see ActivePlayback) until no control call can still be running.
// The player instance is destroyed with the object.
class PlaybackSession {
public:
    explicit PlaybackSession(VantrelEventFunction callback) : m_callback(callback) {}
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // Reads the command line and plays the file until it ends, or is stopped (or, with
    // "-idle", until it is stopped). Events go to the callback; stopped follows started.
    // @retval 0 played (to its end or until stopped)
    // @retval VANTREL_ERROR_* when the line, the file or the player failed; then no
    //         started event came, unless the file failed during playback
    int Play(const char* line);

    // Ends Play soon; also when it has not created its player yet.
    void RequestStop();

    // The controls of codes 301, 302, 401 and 402: 0 or a VANTREL_ERROR_* code.
    int Seek(double seconds, intptr_t type);
    int Pause(bool paused);
    int GetProperty(intptr_t id, void* result);
    int SetProperty(intptr_t id, intptr_t value);

    // What went wrong when Play failed, for the log.
    const std::string& Error() const { return m_error; }

private:
    struct VideoSize {
        std::int64_t width = 0;
        std::int64_t height = 0;
        double aspect = 0;
        bool operator==(const VideoSize&) const = default;
    };

    int Run(mpv_handle* handle, const PlayRequest& request);
    void Emit(int code, void* data);
    void SelectReplacementAudio(mpv_handle* handle);
    // Picks the video track and sets the filters that turn its picture as it is shown and crop
    // it as `request` asks. False with m_error set when the player refuses the filters.
    bool PrepareVideo(mpv_handle* handle, const PlayRequest& request);
    // The decoded picture's size and display aspect as it is shown, before the crop.
    bool ReadVideoSize(mpv_handle* handle, VideoSize& size) const;
    void WaitForStop(mpv_handle* handle);

    VantrelEventFunction m_callback;
    std::atomic<bool> m_stop{false};
    MpvHandle m_owner;
    // m_owner's player, published for the control calls of other threads.
    std::atomic<mpv_handle*> m_handle{nullptr};
    // The picture is shown turned by a quarter turn; set before playback starts.
    std::atomic<bool> m_sidesSwapped{false};
    std::string m_error;
};

}  // namespace vantrel
