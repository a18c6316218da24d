// The conversion engine's probe (recognise, 301; media information, 302) on any bytes, written
// to a file in the target's folder and probed through the real engine library as the program
// loads it. The engine answers within its deadline (the fuzzer's time limit catches one that
// does not), its texts end inside their fields, its stream list is whole, and the folder holds
// nothing but the input afterwards.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "FuzzFolder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/MediaQueries.h"

namespace {

template <std::size_t N>
bool Terminated(const char (&field)[N])
{
    return std::memchr(field, '\0', N) != nullptr;
}

pellumar::ConversionEngine& Engine()
{
    static pellumar::ConversionEngine engine;
    static const bool loaded = [] {
        std::string error;
        const bool ok = engine.Load(KESTRUM_PROGRAM_DIR, error);
        if (!ok)
            std::fprintf(stderr, "cannot load the conversion engine: %s\n", error.c_str());
        return ok;
    }();
    FUZZ_CHECK(loaded);
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static pellumar::fuzz::FuzzFolder folder;
    pellumar::ConversionEngine& engine = Engine();
    folder.Clear();
    const std::string path = folder.Write("input", pellumar::fuzz::InputText(data, size));

    const int flags = pellumar::Recognise(engine, path);
    FUZZ_CHECK(flags >= 0);
    FUZZ_CHECK((flags & ~(KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT)) == 0);
    if (flags & KESTRUM_USABLE_AS_AUDIO)
        FUZZ_CHECK(flags & KESTRUM_USABLE_AS_INPUT);

    pellumar::MediaInfo info;
    const int inspected = pellumar::Inspect(engine, path, info);
    FUZZ_CHECK(inspected == 0 || inspected == 1);
    const KestrumMediaInfoBlock& block = info.Block();
    FUZZ_CHECK(Terminated(block.format) && Terminated(block.title) && Terminated(block.author) &&
               Terminated(block.copyright) && Terminated(block.comment) &&
               Terminated(block.album) && Terminated(block.sixthTag));
    FUZZ_CHECK(block.streamCount >= 0);
    FUZZ_CHECK(block.streamCount == 0 || block.streams != nullptr);
    FUZZ_CHECK(info.StreamCount() == block.streamCount);
    for (int i = 0; i < info.StreamCount(); ++i) {
        const KestrumStreamInfo* stream = info.Stream(i);
        FUZZ_CHECK(stream != nullptr && Terminated(stream->codec));
    }
    if (inspected == 1) {
        FUZZ_CHECK(block.fileSize == static_cast<std::int64_t>(size));
        FUZZ_CHECK(block.duration >= 0);
    }
    // A file the engine can convert from has an audio or a video stream, and the other way
    // round.
    const bool hasStreams = !info.AudioStreams().empty() || !info.VideoStreams().empty();
    if (inspected == 1)
        FUZZ_CHECK(hasStreams == ((flags & KESTRUM_USABLE_AS_INPUT) != 0));

    FUZZ_CHECK(folder.Names() == std::set<std::string>{"input"});
    FUZZ_CHECK(folder.NamesBeside() == std::set<std::string>{"work"});
    return 0;
}
