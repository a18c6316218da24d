#include "PlayerSetup.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vantrel {

namespace {

struct FixedOption {
    const char* name;
    const char* value;
};

// Settings of every player instance. The player reads no configuration, runs no scripts
// (including its built-in on-screen controller, statistics, console and stream-site helper),
// binds no keys or mouse buttons, steals no keyboard focus from the embedding window and
// shows no on-screen text. It opens only the file it is given: no playlist references, no
// subtitle, audio or cover files found beside it, no resume data, no protocols but local
// files. It stays alive after the file ends so that the engine decides when it is done. It
// never turns the picture itself: the engine turns it in the filter chain, ahead of the crop
// (see ShownPicture), so that the output driver gets the picture as it is shown.
constexpr FixedOption kFixedOptions[] = {
    {"config", "no"},
    {"terminal", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"cursor-autohide", "no"},
    {"osc", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"osd-level", "0"},
    {"resume-playback", "no"},
    {"access-references", "no"},
    {"audio-file-auto", "no"},
    {"sub-auto", "no"},
    {"cover-art-auto", "no"},
    {"demuxer-lavf-o", "protocol_whitelist=file"},
    {"sid", "no"},
    {"hr-seek", "yes"},
    {"idle", "yes"},
    {"keep-open", "no"},
    {"video-rotate", "no"},
};

// Audio outputs in order of preference; the null output last.
constexpr const char* kAudioOutputs = "pipewire,pulse,alsa,null";
// Video outputs, in order of preference, that draw into a given X11 window.
constexpr const char* kEmbeddingOutputs = "gpu,xv,x11";
// The GPU output's way of reaching an X11 window (EGL on X11); when it fails the next output
// is tried. The player must not probe its other ways: they cannot draw into the window anyway,
// and the failed probe of the direct-rendering console closes descriptor 0 of the process,
// which by then may be another X11 connection, so that connection breaks and its owner ends
// the program.
constexpr const char* kEmbeddingContext = "x11egl";

bool SetOption(mpv_handle* handle, const char* name, const std::string& value, std::string& error)
{
    const int status = mpv_set_option_string(handle, name, value.c_str());
    if (status < 0) {
        error =
            std::string("player option ") + name + "=" + value + ": " + mpv_error_string(status);
        return false;
    }
    return true;
}

std::string ColourText(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

bool SetAudioFile(mpv_handle* handle, const std::string& path, std::string& error)
{
    // Handed over as a list of one node, so that no character of the path is taken as a list
    // separator.
    mpv_node item{};
    item.format = MPV_FORMAT_STRING;
    item.u.string = const_cast<char*>(path.c_str());
    mpv_node_list list{};
    list.num = 1;
    list.values = &item;
    mpv_node files{};
    files.format = MPV_FORMAT_NODE_ARRAY;
    files.u.list = &list;
    const int status = mpv_set_option(handle, "audio-files", MPV_FORMAT_NODE, &files);
    if (status < 0) {
        error = std::string("player option audio-files: ") + mpv_error_string(status);
        return false;
    }
    return true;
}

bool Configure(mpv_handle* handle, const PlayRequest& request, std::string& error)
{
    for (const FixedOption& option : kFixedOptions) {
        if (!SetOption(handle, option.name, option.value, error))
            return false;
    }
    const bool headless = request.videoOutput == "null";
    if (!SetOption(handle, "ao", headless ? "null" : kAudioOutputs, error))
        return false;
    // A picture for a window of the program's needs an output that draws into a foreign
    // window; others (such as SDL's) would open a window of their own beside the program.
    const std::string videoOutput = !request.videoOutput.empty() ? request.videoOutput
                                    : request.window             ? kEmbeddingOutputs
                                                                 : std::string();
    if (!videoOutput.empty() && !SetOption(handle, "vo", videoOutput, error))
        return false;
    if (request.window && !SetOption(handle, "gpu-context", kEmbeddingContext, error))
        return false;
    if (request.window) {
        std::int64_t window = *request.window;
        const int status = mpv_set_option(handle, "wid", MPV_FORMAT_INT64, &window);
        if (status < 0) {
            error = std::string("player option wid: ") + mpv_error_string(status);
            return false;
        }
    }
    if (request.start && !SetOption(handle, "start", SecondsText(*request.start), error))
        return false;
    if (request.length && !SetOption(handle, "length", SecondsText(*request.length), error))
        return false;
    if (!request.audioFile.empty() && !SetAudioFile(handle, request.audioFile, error))
        return false;
    if (request.colorKey && !SetOption(handle, "background", ColourText(*request.colorKey), error))
        return false;
    return true;
}

}  // namespace

std::string SecondsText(double seconds)
{
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

MpvHandle CreatePlayer(const PlayRequest& request, std::string& error)
{
    MpvHandle handle(mpv_create());
    if (!handle) {
        // The player refuses to start unless LC_NUMERIC is "C", and when memory runs out.
        error = "the player cannot be created";
        return nullptr;
    }
    if (!Configure(handle.get(), request, error))
        return nullptr;
    // The player's own messages, for finding out why something does not play:
    // VANTREL_LOG=error, warn, info, v or debug writes them to the standard error.
    if (const char* level = std::getenv("VANTREL_LOG"))
        mpv_request_log_messages(handle.get(), level);
    const int status = mpv_initialize(handle.get());
    if (status < 0) {
        error = std::string("the player cannot be started: ") + mpv_error_string(status);
        return nullptr;
    }
    return handle;
}

}  // namespace vantrel
