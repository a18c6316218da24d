#include "core/engine/MediaQueries.h"

#include <cstdint>
#include <filesystem>

#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/ProgressSink.h"
#include "kestrum/KestrumApi.h"

namespace pellumar {

int Inspect(ConversionEngine& engine, const std::string& path, MediaInfo& info)
{
    if (!engine.Prepare())
        return -1;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return 0;
    info.Reset();
    const int result = engine.Call(KESTRUM_MEDIA_INFO, const_cast<char*>(path.c_str()),
                                   reinterpret_cast<intptr_t>(&info.Block()));
    if (result != 0) {
        info.Reset();
        return 0;
    }
    info.IndexStreams();
    return 1;
}

int Recognise(ConversionEngine& engine, const std::string& path)
{
    if (!engine.Prepare())
        return -1;
    std::int32_t flags = 0;
    if (engine.Call(KESTRUM_RECOGNISE, const_cast<char*>(path.c_str()),
                    reinterpret_cast<intptr_t>(&flags)) != 0)
        return 0;
    return flags;
}

int Snapshot(ConversionEngine& engine, const std::string& inputPath, const std::string& imagePath,
             int startMs)
{
    if (!engine.Prepare())
        return -1;
    const auto snap = [&](int from) {
        EngineOptions options;
        options.inputPath = inputPath;
        options.start = from;
        options.duration = 1000;
        options.containerFormat = "image2";
        options.frameRateNum = 1;
        options.frameRateDen = 1;
        options.overwrite = true;
        options.outputPath = imagePath;
        return engine.Convert(BuildArgumentLine(options), nullptr);
    };
    const int result = snap(startMs);
    // Nothing at `startMs`: the clip (or its picture) ends sooner, and its first picture is
    // better than none. The engine's answer decides, not the probed length, which may count
    // a longer sound track or be unknown.
    if (result != 0 && startMs > 0)
        return snap(0);
    return result;
}

namespace {

// Stands between the engine's cancel queries and the caller's question; reports nothing else.
class CancelQuestion : public ProgressSink {
public:
    explicit CancelQuestion(const std::function<bool()>& cancelled) : m_cancelled(cancelled) {}

    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t) override {}
    void Position(std::int64_t) override {}
    void Text(TextKind, const std::string&) override {}
    bool CancelRequested() override { return m_cancelled(); }

private:
    const std::function<bool()>& m_cancelled;
};

}  // namespace

bool DetectBorders(ConversionEngine& engine, const std::string& path, BorderMargins& margins,
                   std::string& error, const std::function<bool()>& cancelled)
{
    KestrumBorderRecord record{};
    record.size = sizeof record;
    CancelQuestion question(cancelled);
    ProgressSink* sink = nullptr;
    if (cancelled) {
        record.progress = ConversionEngine::ProgressFunction();
        sink = &question;
    }
    const int result = engine.Call(KESTRUM_DETECT_BORDERS, const_cast<char*>(path.c_str()),
                                   reinterpret_cast<intptr_t>(&record), sink);
    if (result != 0) {
        record.message[sizeof record.message - 1] = '\0';
        error = record.message[0] != '\0'
                    ? std::string(record.message)
                    : "The conversion engine cannot look for black borders in \"" + path + "\".";
        return false;
    }
    margins.left = record.left;
    margins.top = record.top;
    margins.right = record.right;
    margins.bottom = record.bottom;
    margins.width = record.width;
    margins.height = record.height;
    margins.frames = record.frames;
    return true;
}

}  // namespace pellumar
