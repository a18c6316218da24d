/*
 * Plays one file through an mpv instance and turns the player's events into the engine's callback
 * codes. Play reads the command line, checks the files, creates the player and publishes its
 * handle; Run then waits for events on the calling thread until the file ends, something fails or
 * a stop is requested. The control methods may run on other threads meanwhile and share m_handle,
 * m_stop and m_sidesSwapped with it, which are read and written atomically. Until the handle is
 * published, the controls fail with VANTREL_ERROR_ARGUMENT, while a stop is remembered.
 */
#include "PlaybackSession.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "PlayerSetup.h"
#include "ShownPicture.h"

namespace vantrel {

namespace {

// Ids of the observed properties and of the hook.
enum : std::uint64_t { kTimePosition = 1, kPauseFlag = 2, kPreloaded = 3 };

// `path` made absolute (so that it can never read as a URL) when it names an existing
// regular file.
bool MakeLocalFile(std::string& path, std::string& error)
{
    // The error_code overload reports failure through ec instead of throwing. The path is
    // overwritten only on success, so the error texts name it as it was given.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    struct stat info {};
    if (ec || ::stat(absolute.c_str(), &info) != 0) {
        error = "the file " + path + " does not exist";
        return false;
    }
    // stat follows symbolic links, so a link to a regular file passes, while directories and pipes
    // are refused.
    if (!S_ISREG(info.st_mode)) {
        error = "the path " + path + " is not a file";
        return false;
    }
    path = absolute.string();
    return true;
}

// A node of a map by key, or nullptr.
const mpv_node* Find(const mpv_node& map, const char* key)
{
    // The returned pointer leads into the node tree and is valid only until mpv_free_node_contents
    // runs on it.
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

// A flag of a map by key; false when it is not there.
bool Flag(const mpv_node& map, const char* key)
{
    const mpv_node* node = Find(map, key);
    return node != nullptr && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

}  // namespace

int PlaybackSession::Play(const char* line)
{
    PlayRequest request;
    if (!ParsePlayerCommandLine(line, request, m_error))
        return VANTREL_ERROR_COMMAND_LINE;
    if (!MakeLocalFile(request.file, m_error))
        return VANTREL_ERROR_FILE;
    if (!request.audioFile.empty() && !MakeLocalFile(request.audioFile, m_error))
        return VANTREL_ERROR_FILE;
    // A stop that came in during the checks ends the call as a success, without a player and
    // without events.
    if (m_stop.load())
        return 0;
    m_owner = CreatePlayer(request, m_error);
    if (!m_owner)
        return VANTREL_ERROR_PLAYER;
    // Published only after CreatePlayer has succeeded; m_owner keeps the ownership. A stop that
    // found no handle could not wake anyone, but it has already set m_stop, which Run tests before
    // its first wait.
    m_handle.store(m_owner.get());
    return Run(m_owner.get(), request);
}

int PlaybackSession::Run(mpv_handle* handle, const PlayRequest& request)
{
    // Observers and hook are set up before the file is loaded, so nothing is missed. mpv reports
    // an observed property once at the beginning too, which tells Run about a player that starts
    // paused.
    mpv_observe_property(handle, kTimePosition, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, kPauseFlag, "pause", MPV_FORMAT_FLAG);
    // The file's tracks are known, and none is playing yet: the filters are set there.
    mpv_hook_add(handle, kPreloaded, "on_preloaded", 0);
    // As a separate argument the name needs no quoting or escaping for blanks and quotes.
    const char* load[] = {"loadfile", request.file.c_str(), nullptr};
    // This failure returns before the loop: no events are emitted and "-idle" does not hold the
    // call.
    if (mpv_command_async(handle, 0, load) < 0) {
        m_error = "the player does not take the file " + request.file;
        return VANTREL_ERROR_PLAYER;
    }

    int result = 0;
    bool started = false;
    bool paused = false;
    bool ended = false;
    VideoSize size;
    // The wait has no timeout. RequestStop wakes it with an empty event, which falls to the
    // default case, and the loop condition then sees m_stop. An event and its data are valid only
    // until the next mpv_wait_event, so each case finishes with them here.
    while (!ended && !m_stop.load()) {
        const mpv_event* event = mpv_wait_event(handle, -1);
        switch (event->event_id) {
            // Success only means that the command was taken; a file that cannot be opened or
            // decoded is reported by MPV_EVENT_END_FILE.
            case MPV_EVENT_COMMAND_REPLY:
                if (event->error < 0) {
                    m_error = std::string("loading failed: ") + mpv_error_string(event->error);
                    result = VANTREL_ERROR_PLAYBACK;
                    ended = true;
                }
                break;
            case MPV_EVENT_HOOK: {
                const bool ready =
                    event->reply_userdata != kPreloaded || PrepareVideo(handle, request);
                // mpv holds the loading until the hook is continued, so this is done after a
                // failed PrepareVideo too. Only then does the failure end the loop.
                mpv_hook_continue(handle, static_cast<const mpv_event_hook*>(event->data)->id);
                if (!ready) {
                    result = VANTREL_ERROR_PLAYER;
                    ended = true;
                }
                break;
            }
            case MPV_EVENT_FILE_LOADED:
                if (!request.audioFile.empty())
                    SelectReplacementAudio(handle);
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                // The first restart is the start of playback; later ones follow seeks.
                if (!started) {
                    started = true;
                    // This size is the baseline for later changes: a reconfiguration to the same
                    // size is not reported. It is read before the callback runs and stays zero for
                    // a file without video.
                    ReadVideoSize(handle, size);
                    Emit(VANTREL_EVENT_STARTED, nullptr);
                    // A pause seen before the start was only recorded, so that the started event
                    // comes first; it is reported now.
                    if (paused)
                        Emit(VANTREL_EVENT_PAUSE, reinterpret_cast<void*>(intptr_t{1}));
                }
                break;
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                // The format has to be tested before data is read, because mpv sends
                // MPV_FORMAT_NONE without a value when a property is unavailable.
                if (event->reply_userdata == kPauseFlag && property->format == MPV_FORMAT_FLAG) {
                    const bool now = *static_cast<const int*>(property->data) != 0;
                    // Repeated values are dropped, such as the initial "not paused" that mpv sends
                    // for the new observer.
                    if (now != paused) {
                        paused = now;
                        if (started)
                            Emit(VANTREL_EVENT_PAUSE, reinterpret_cast<void*>(intptr_t{paused}));
                    }
                } else if (event->reply_userdata == kTimePosition && started &&
                           property->format == MPV_FORMAT_DOUBLE) {
                    // The callback gets the address of this local copy, so it has to read the
                    // value before it returns.
                    double seconds = *static_cast<const double*>(property->data);
                    Emit(VANTREL_EVENT_POSITION, &seconds);
                }
                break;
            }
            case MPV_EVENT_VIDEO_RECONFIG: {
                // Also sent when the video ends; only a new, readable size counts.
                VideoSize now;
                // Before the start, size holds no baseline yet, and an event here would precede
                // the started one. When the read fails, the last known size is kept for the next
                // comparison.
                if (started && ReadVideoSize(handle, now) && !(now == size)) {
                    size = now;
                    Emit(VANTREL_EVENT_VIDEO_SIZE, nullptr);
                }
                break;
            }
            // Reasons other than an error or a redirect, such as the normal end of the file, leave
            // the result at 0. The loop ends for every reason.
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    m_error = std::string("playback failed: ") + mpv_error_string(end->error);
                    result = VANTREL_ERROR_PLAYBACK;
                } else if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                    // A playlist or a reference file: its entries are not followed.
                    m_error = "the file " + request.file + " only refers to other files";
                    result = VANTREL_ERROR_PLAYBACK;
                }
                ended = true;
                break;
            }
            // A player that shuts down by itself counts as an ordinary end, not as a failure.
            case MPV_EVENT_SHUTDOWN:
                ended = true;
                break;
            case MPV_EVENT_LOG_MESSAGE: {
                const auto* message = static_cast<const mpv_event_log_message*>(event->data);
                // The format has no line break because mpv's message text brings its own.
                std::fprintf(stderr, "[vantrel] %s: %s", message->prefix, message->text);
                break;
            }
            default:
                break;
        }
    }
    // Sent before the idle wait, so the program learns of the end while its play call is still
    // held. A playback that never started gets no stopped event.
    if (started)
        Emit(VANTREL_EVENT_STOPPED, nullptr);
    // The idle wait also follows a failed playback; its error code is returned only after the
    // stop.
    if (request.idle)
        WaitForStop(handle);
    return result;
}

// Events are taken from the queue and dropped here, so the callback hears nothing more. The handle
// stays published, so controls still reach the player.
void PlaybackSession::WaitForStop(mpv_handle* handle)
{
    while (!m_stop.load())
        mpv_wait_event(handle, -1);
}

// Runs the callback directly on the play thread: no further event is handled until it returns.
// Without a callback the events are dropped.
void PlaybackSession::Emit(int code, void* data)
{
    if (m_callback != nullptr)
        m_callback(code, data);
}

void PlaybackSession::SelectReplacementAudio(mpv_handle* handle)
{
    // The replacement is the one audio track from an outside file. When it did not load, the
    // file plays silent rather than with its own audio.
    std::int64_t id = -1;
    mpv_node tracks{};
    // The node is filled only when this succeeds, and its contents must then be freed. The id is
    // copied out first because the pointers from Find lead into that memory.
    if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
            // The search stops at the first match, since id is no longer negative then.
            for (int i = 0; i < tracks.u.list->num && id < 0; ++i) {
                const mpv_node& track = tracks.u.list->values[i];
                const mpv_node* type = Find(track, "type");
                const mpv_node* external = Find(track, "external");
                const mpv_node* trackId = Find(track, "id");
                if (type != nullptr && type->format == MPV_FORMAT_STRING &&
                    std::strcmp(type->u.string, "audio") == 0 && external != nullptr &&
                    external->format == MPV_FORMAT_FLAG && external->u.flag != 0 &&
                    trackId != nullptr && trackId->format == MPV_FORMAT_INT64)
                    id = trackId->u.int64;
            }
        }
        mpv_free_node_contents(&tracks);
    }
    if (id >= 0)
        mpv_set_property(handle, "aid", MPV_FORMAT_INT64, &id);
    else
        mpv_set_property_string(handle, "aid", "no");
}

// Runs inside the preload hook and settles three things before the first picture: the video track,
// whether width and height are exchanged, and the filter chain. Without a usable video track, vid
// is left alone and the rotation counts as 0.
bool PlaybackSession::PrepareVideo(mpv_handle* handle, const PlayRequest& request)
{
    // The video track the player would take: the first one flagged as default, else the first
    // one, cover pictures aside. It is then selected by its id, so that the track played is the
    // one whose rotation the filters undo.
    std::int64_t id = -1;
    std::int64_t rotation = 0;
    bool chosenIsDefault = false;
    mpv_node tracks{};
    if (mpv_get_property(handle, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        if (tracks.format == MPV_FORMAT_NODE_ARRAY) {
            // With track 1 unflagged and tracks 2 and 3 both flagged as default, track 1 is taken
            // first, track 2 replaces it and track 3 is passed over.
            for (int i = 0; i < tracks.u.list->num; ++i) {
                const mpv_node& track = tracks.u.list->values[i];
                const mpv_node* type = Find(track, "type");
                const mpv_node* trackId = Find(track, "id");
                const bool video = type != nullptr && type->format == MPV_FORMAT_STRING &&
                                   std::strcmp(type->u.string, "video") == 0 &&
                                   trackId != nullptr && trackId->format == MPV_FORMAT_INT64 &&
                                   !Flag(track, "albumart");
                // A later track wins only as the first one flagged as default.
                const bool better = id < 0 || (!chosenIsDefault && Flag(track, "default"));
                if (!video || !better)
                    continue;
                id = trackId->u.int64;
                chosenIsDefault = Flag(track, "default");
                const mpv_node* turn = Find(track, "demux-rotation");
                // Set anew for every track taken, so the rotation of a replaced candidate does not
                // stay behind.
                rotation = turn != nullptr && turn->format == MPV_FORMAT_INT64 ? turn->u.int64 : 0;
            }
        }
        mpv_free_node_contents(&tracks);
    }
    if (id >= 0)
        mpv_set_property(handle, "vid", MPV_FORMAT_INT64, &id);
    const ShownPicture picture(rotation);
    // Stored while the hook still holds the file, so that ReadVideoSize, which may run on any
    // thread, knows the turn before there is a picture.
    m_sidesSwapped.store(picture.SwapsSides());
    const std::string filters = picture.Filters(request.crop);
    if (filters.empty())
        return true;
    // A refused filter chain fails the playback, so the picture is not shown without the crop or
    // turn it needs.
    const int status = mpv_set_property_string(handle, "vf", filters.c_str());
    if (status < 0) {
        m_error = "player filters " + filters + ": " + mpv_error_string(status);
        return false;
    }
    return true;
}

// Gives all values or none: when the height cannot be read, a width already read is cleared as
// well.
bool PlaybackSession::ReadVideoSize(mpv_handle* handle, VideoSize& size) const
{
    // The decoded picture's size, turned as it is shown.
    size = VideoSize();
    if (mpv_get_property(handle, "width", MPV_FORMAT_INT64, &size.width) < 0 ||
        mpv_get_property(handle, "height", MPV_FORMAT_INT64, &size.height) < 0) {
        size = VideoSize();
        return false;
    }
    // Without a reported aspect the pixels are taken as square, so 1920x1080 gives about 1.78.
    if (mpv_get_property(handle, "video-params/aspect", MPV_FORMAT_DOUBLE, &size.aspect) < 0)
        size.aspect = size.height > 0 ? static_cast<double>(size.width) / size.height : 0;
    // mpv reports the size before the filters turn the picture. 1920x1080 at 1.78 becomes
    // 1080x1920 at 0.56; an aspect of 0 is kept to avoid dividing by it.
    if (m_sidesSwapped.load()) {
        std::swap(size.width, size.height);
        size.aspect = size.aspect > 0 ? 1 / size.aspect : 0;
    }
    return true;
}

void PlaybackSession::RequestStop()
{
    // The flag has to be set before the wake-up, or the woken loop could find it false and wait
    // again. The method does not wait for playback to end.
    m_stop.store(true);
    if (mpv_handle* handle = m_handle.load())
        mpv_wakeup(handle);
}

int PlaybackSession::Seek(double seconds, intptr_t type)
{
    mpv_handle* handle = m_handle.load();
    const char* mode = type == VANTREL_SEEK_RELATIVE   ? "relative"
                       : type == VANTREL_SEEK_PERCENT  ? "absolute-percent"
                       : type == VANTREL_SEEK_ABSOLUTE ? "absolute"
                                                       : nullptr;
    // An unknown seek type leaves mode null and is refused here, together with NaN and infinity,
    // before any text is made of the number.
    if (handle == nullptr || mode == nullptr || !std::isfinite(seconds))
        return VANTREL_ERROR_ARGUMENT;
    // The string needs a name of its own because the command array only points into it. For a
    // percent seek it carries the percentage, unchecked for its range.
    const std::string value = SecondsText(seconds);
    const char* command[] = {"seek", value.c_str(), mode, nullptr};
    return mpv_command(handle, command) < 0 ? VANTREL_ERROR_PLAYER : 0;
}

// Only sets the player's property. The pause event comes later from Run, which observes it, so
// asking for the state already in force produces no event.
int PlaybackSession::Pause(bool paused)
{
    mpv_handle* handle = m_handle.load();
    if (handle == nullptr)
        return VANTREL_ERROR_ARGUMENT;
    int flag = paused ? 1 : 0;
    return mpv_set_property(handle, "pause", MPV_FORMAT_FLAG, &flag) < 0 ? VANTREL_ERROR_PLAYER : 0;
}

// The id decides what result must point to: a double for the duration, an int for volume and mute,
// two ints for the sizes, a float for the aspect. Durations, sizes and aspects are zeroed before
// reading, so a failure leaves zeros; volume and mute leave the caller's value untouched.
int PlaybackSession::GetProperty(intptr_t id, void* result)
{
    mpv_handle* handle = m_handle.load();
    if (handle == nullptr || result == nullptr)
        return VANTREL_ERROR_ARGUMENT;
    switch (id) {
        case VANTREL_PROPERTY_DURATION: {
            auto* seconds = static_cast<double*>(result);
            *seconds = 0;
            return mpv_get_property(handle, "duration", MPV_FORMAT_DOUBLE, seconds) < 0
                       ? VANTREL_ERROR_PLAYER
                       : 0;
        }
        case VANTREL_PROPERTY_VOLUME: {
            double volume = 0;
            if (mpv_get_property(handle, "volume", MPV_FORMAT_DOUBLE, &volume) < 0)
                return VANTREL_ERROR_PLAYER;
            *static_cast<int32_t*>(result) = static_cast<int32_t>(std::lround(volume));
            return 0;
        }
        case VANTREL_PROPERTY_MUTE: {
            int flag = 0;
            if (mpv_get_property(handle, "mute", MPV_FORMAT_FLAG, &flag) < 0)
                return VANTREL_ERROR_PLAYER;
            *static_cast<int32_t*>(result) = flag != 0 ? 1 : 0;
            return 0;
        }
        case VANTREL_PROPERTY_VIDEO_SIZE:
        case VANTREL_PROPERTY_OUTPUT_SIZE: {
            auto* pair = static_cast<int32_t*>(result);
            pair[0] = pair[1] = 0;
            VideoSize size;
            // The output size is taken behind the filters, so it is already turned and must not be
            // swapped again; only the decoded size goes through ReadVideoSize.
            if (id == VANTREL_PROPERTY_VIDEO_SIZE) {
                if (!ReadVideoSize(handle, size))
                    return VANTREL_ERROR_PLAYER;
            } else if (mpv_get_property(handle, "video-out-params/w", MPV_FORMAT_INT64,
                                        &size.width) < 0 ||
                       mpv_get_property(handle, "video-out-params/h", MPV_FORMAT_INT64,
                                        &size.height) < 0) {
                return VANTREL_ERROR_PLAYER;  // the filters' output: turned and cropped
            }
            pair[0] = static_cast<int32_t>(size.width);
            pair[1] = static_cast<int32_t>(size.height);
            return 0;
        }
        case VANTREL_PROPERTY_ASPECT: {
            auto* aspect = static_cast<float*>(result);
            *aspect = 0;
            VideoSize size;
            if (!ReadVideoSize(handle, size))
                return VANTREL_ERROR_PLAYER;
            *aspect = static_cast<float>(size.aspect);
            return 0;
        }
        default:
            return VANTREL_ERROR_ARGUMENT;
    }
}

int PlaybackSession::SetProperty(intptr_t id, intptr_t value)
{
    mpv_handle* handle = m_handle.load();
    if (handle == nullptr)
        return VANTREL_ERROR_ARGUMENT;
    switch (id) {
        case VANTREL_PROPERTY_VOLUME: {
            // Setting a volume also ends a mute: the program unmutes by sending its volume.
            double volume = static_cast<double>(value < 0 ? 0 : value > 100 ? 100 : value);
            // The mute ends first: if that fails, the volume is not touched. Values outside the
            // range are clamped, so -5 sets 0 and 150 sets 100.
            int off = 0;
            if (mpv_set_property(handle, "mute", MPV_FORMAT_FLAG, &off) < 0 ||
                mpv_set_property(handle, "volume", MPV_FORMAT_DOUBLE, &volume) < 0)
                return VANTREL_ERROR_PLAYER;
            return 0;
        }
        // Mute is separate from the volume, which keeps its value and applies again after
        // unmuting.
        case VANTREL_PROPERTY_MUTE: {
            int flag = value != 0 ? 1 : 0;
            return mpv_set_property(handle, "mute", MPV_FORMAT_FLAG, &flag) < 0
                       ? VANTREL_ERROR_PLAYER
                       : 0;
        }
        // Properties that can only be read, such as the duration, end up here as well.
        default:
            return VANTREL_ERROR_ARGUMENT;
    }
}

}  // namespace vantrel
