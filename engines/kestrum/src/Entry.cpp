// The engine's single C entry: identify, initialise, close, convert, recognise, media info,
// black borders.
#include <atomic>
#include <cstdlib>
#include <exception>

#include "BorderDetect.h"
#include "Converter.h"
#include "Probe.h"
#include "kestrum/KestrumApi.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Set once by KESTRUM_INITIALISE and only read afterwards; the one piece of process-wide
// configuration the engine keeps. Runs themselves keep all their state on their own.
std::atomic<KestrumStreamArrayFunction> g_streamArray{nullptr};

int Identify(void* data)
{
    auto* record = static_cast<KestrumInfoRecord*>(data);
    if (record == nullptr || record->size != static_cast<int32_t>(sizeof(KestrumInfoRecord)))
        return -1;
    record->kind = KESTRUM_KIND_CONVERSION;
    record->capabilities = KESTRUM_CAP_REENTRANT;
    return 0;
}

int Initialise(void* data)
{
    const auto* record = static_cast<const KestrumInitRecord*>(data);
    if (record == nullptr || record->size != static_cast<int32_t>(sizeof(KestrumInitRecord)))
        return -1;
    g_streamArray.store(record->streamArray);
    // FFmpeg's own chatter stays quiet unless asked for (KESTRUM_LOG=debug, info, warning...).
    const char* level = std::getenv("KESTRUM_LOG");
    int avLevel = AV_LOG_QUIET;
    if (level != nullptr) {
        const std::string_view name = level;
        avLevel = name == "debug"     ? AV_LOG_DEBUG
                  : name == "verbose" ? AV_LOG_VERBOSE
                  : name == "info"    ? AV_LOG_INFO
                  : name == "warning" ? AV_LOG_WARNING
                                      : AV_LOG_ERROR;
    }
    av_log_set_level(avLevel);
    // SVT-AV1 writes its own chatter to the standard error unless told otherwise; errors only,
    // as for FFmpeg, unless the user set its level. Set once here, before any run reads it.
    if (level == nullptr)
        setenv("SVT_LOG", "1", 0);
    return 0;
}

int Dispatch(int code, void* data, intptr_t arg)
{
    switch (code) {
        case KESTRUM_IDENTIFY:
            return Identify(data);
        case KESTRUM_INITIALISE:
            return Initialise(data);
        case KESTRUM_CLOSE:
            return 0;
        case KESTRUM_CONVERT:
            if (data == nullptr)
                return -1;
            return kestrum::RunConversion(static_cast<const char*>(data),
                                          reinterpret_cast<KestrumProgressFunction>(arg));
        case KESTRUM_RECOGNISE: {
            auto* flags = reinterpret_cast<int32_t*>(arg);
            if (data == nullptr || flags == nullptr)
                return -1;
            *flags = kestrum::RecogniseFile(static_cast<const char*>(data));
            return 0;
        }
        case KESTRUM_MEDIA_INFO: {
            auto* block = reinterpret_cast<KestrumMediaInfoBlock*>(arg);
            if (data == nullptr || block == nullptr)
                return -1;
            return kestrum::FillMediaInfo(static_cast<const char*>(data), *block,
                                          g_streamArray.load());
        }
        case KESTRUM_DETECT_BORDERS: {
            auto* record = reinterpret_cast<KestrumBorderRecord*>(arg);
            if (data == nullptr || record == nullptr ||
                record->size != static_cast<int32_t>(sizeof(KestrumBorderRecord)))
                return -1;
            return kestrum::DetectBorders(static_cast<const char*>(data), *record);
        }
        default:
            return -1;
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Kestrum(int code, void* data, intptr_t arg)
{
    // Nothing may unwind into the caller, which may not be C++ at all.
    try {
        return Dispatch(code, data, arg);
    } catch (const std::exception&) {
        return -1;
    } catch (...) {
        return -1;
    }
}
