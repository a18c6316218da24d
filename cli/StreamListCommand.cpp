#include "StreamListCommand.h"

#include <filesystem>

#include "CliApp.h"
#include "base/RunSummary.h"
#include "core/app/ProgramFolder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/MediaQueries.h"

namespace pellumar::cli {

namespace {

const char* KindName(int type)
{
    switch (type) {
        case KESTRUM_STREAM_VIDEO:
            return "video";
        case KESTRUM_STREAM_AUDIO:
            return "audio";
        case KESTRUM_STREAM_SUBTITLE:
            return "subtitle";
        default:
            return nullptr;
    }
}

}  // namespace

int ListStreams(const std::string& path, std::ostream& out, std::ostream& err)
{
    const std::string named = "'" + EscapeField(path) + "'";
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        err << "pellumar-cli: " << named << ": there is no such file\n";
        return kExitFailed;
    }
    if (!std::filesystem::is_regular_file(status)) {
        err << "pellumar-cli: " << named << ": not a regular file, so no media file\n";
        return kExitFailed;
    }
    ConversionEngine engine;
    std::string error;
    if (!engine.Load(ProgramFolder(), error)) {
        err << "pellumar-cli: cannot start the conversion engine"
            << (error.empty() ? std::string() : ": " + error) << "\n";
        return kExitFailed;
    }
    MediaInfo info;
    if (Inspect(engine, path, info) != 1) {
        err << "pellumar-cli: " << named << ": not a media file the conversion engine can read\n";
        return kExitFailed;
    }
    int video = 0;
    int audio = 0;
    int subtitle = 0;
    for (int i = 0; i < info.StreamCount(); ++i) {
        const KestrumStreamInfo& stream = *info.Stream(i);
        const char* kind = KindName(stream.type);
        if (kind == nullptr)
            continue;
        int& counter = stream.type == KESTRUM_STREAM_VIDEO   ? video
                       : stream.type == KESTRUM_STREAM_AUDIO ? audio
                                                             : subtitle;
        out << ++counter << '\t' << kind << '\t' << EscapeField(MediaInfo::CodecName(stream))
            << '\t' << EscapeField(MediaInfo::Language(stream)) << '\t'
            << EscapeField(MediaInfo::StreamTitle(stream)) << '\n';
    }
    return kExitOk;
}

}  // namespace pellumar::cli
