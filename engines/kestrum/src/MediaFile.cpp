#include "MediaFile.h"

#include <sys/stat.h>

#include <optional>

#include "ErrorText.h"

namespace kestrum {

namespace {

int InterruptCallback(void* opaque)
{
    return static_cast<const IoGuard*>(opaque)->ShouldStop() ? 1 : 0;
}

bool IsPicture(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// A file whose header lists every stream, at least one of them audio and none of them moving
// pictures: its packets add nothing to what the header says but the parameters the first
// frames tell.
bool HeaderDescribesSound(const AVFormatContext* context)
{
    if ((context->ctx_flags & AVFMTCTX_NOHEADER) != 0 || context->nb_streams == 0)
        return false;
    bool audio = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsPicture(stream))
            return false;
        audio = audio || stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }
    return audio;
}

// Every audio stream's coding, rate, channels and sample format are known.
bool SoundParametersKnown(const AVFormatContext* context)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* codec = context->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO &&
            (codec->codec_id == AV_CODEC_ID_NONE || codec->sample_rate <= 0 ||
             codec->ch_layout.nb_channels <= 0 || codec->format < 0))
            return false;
    }
    return true;
}

// One attempt: the demuxer (`format`, or found by probing when null) and the probe, bounded to
// kHeaderProbeBytes when `shortProbe` says so and the header allows it. `shortened` tells
// whether it was.
InputContext Open(const std::string& path, IoGuard& guard, const AVInputFormat* format,
                  bool shortProbe, bool& shortened, std::string& error)
{
    shortened = false;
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
    int result = avformat_open_input(&context, path.c_str(), format, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = "\"" + path + "\" is not a media file the engine can read (" + AvErrorText(result) +
                ").";
        return nullptr;
    }
    InputContext input(context);
    if (shortProbe && HeaderDescribesSound(context)) {
        // Read by the probe and by the search of raw samples for another coding alike.
        context->probesize = kHeaderProbeBytes;
        shortened = true;
    }
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        error = "The streams of \"" + path + "\" cannot be read (" + AvErrorText(result) + ").";
        return nullptr;
    }
    return input;
}

}  // namespace

bool IoGuard::ShouldStop() const
{
    if (std::chrono::steady_clock::now() >= deadline)
        return true;
    return cancel && cancel();
}

InputContext OpenMediaFile(const std::string& path, IoGuard& guard, std::string& error,
                           OpenedFile* opened)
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
    const FileIdentity identity = IdentityOf(info);
    ProbeCache& cache = ProbeCache::Shared();
    const std::optional<ProbeFacts> known = cache.Find(identity);

    // A file known to need more than the short probe is not given it again; a demuxer that no
    // longer reads the file (it changed within the same identity) gives way to probing.
    const AVInputFormat* format = known ? known->format : nullptr;
    bool shortProbe = !known || known->headerProbe;
    bool shortened = false;
    InputContext input = Open(path, guard, format, shortProbe, shortened, error);
    if (!input && format != nullptr && !guard.ShouldStop()) {
        format = nullptr;
        input = Open(path, guard, nullptr, shortProbe, shortened, error);
    }
    if (input && shortened && !SoundParametersKnown(input.get()) && !guard.ShouldStop()) {
        shortProbe = false;
        input = Open(path, guard, input->iformat, false, shortened, error);
    }
    if (!input)
        return nullptr;

    ProbeFacts facts;
    facts.format = input->iformat;
    facts.headerProbe = shortened;
    if (known && known->pictures && known->format == facts.format) {
        facts.pictures = true;
        facts.sizes = known->sizes;
    }
    // Kept only for the file as it still is; one written to meanwhile is probed again.
    struct stat after {};
    if (stat(path.c_str(), &after) == 0 && IdentityOf(after) == identity)
        cache.Store(identity, facts);
    if (opened != nullptr) {
        opened->identity = identity;
        opened->facts = std::move(facts);
    }
    return input;
}

}  // namespace kestrum
