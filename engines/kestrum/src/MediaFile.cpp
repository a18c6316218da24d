#include "MediaFile.h"

#include <sys/stat.h>

#include "ErrorText.h"

namespace kestrum {

namespace {

int InterruptCallback(void* opaque)
{
    return static_cast<const IoGuard*>(opaque)->ShouldStop() ? 1 : 0;
}

}  // namespace

bool IoGuard::ShouldStop() const
{
    if (std::chrono::steady_clock::now() >= deadline)
        return true;
    return cancel && cancel();
}

InputContext OpenMediaFile(const std::string& path, IoGuard& guard, std::string& error)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "\"" + path + "\" does not exist.";
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a regular file.";
        return nullptr;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        error = "Out of memory while opening \"" + path + "\".";
        return nullptr;
    }
    context->interrupt_callback.callback = InterruptCallback;
    context->interrupt_callback.opaque = &guard;
    // Only local files: a crafted playlist inside a media file must not reach the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&context, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = "\"" + path + "\" is not a media file the engine can read (" + AvErrorText(result) +
                ").";
        return nullptr;
    }
    InputContext input(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        error = "The streams of \"" + path + "\" cannot be read (" + AvErrorText(result) + ").";
        return nullptr;
    }
    return input;
}

}  // namespace kestrum
