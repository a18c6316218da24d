#include "MuxerChoice.h"

#include "NameMap.h"

namespace kestrum {

namespace {

bool IsAmr(std::string_view encoder)
{
    const EncoderName::Kind kind = TranslateEncoder(encoder).kind;
    return kind == EncoderName::Kind::AmrNarrow || kind == EncoderName::Kind::AmrWide;
}

// A muxer that cannot hold what the request asks, and the one written in its place.
struct StandIn {
    std::string_view muxer;
    bool (*cannotHold)(const MuxerRequest& request);
    std::string_view replacement;
    std::string_view note;
};

// Tried in order, each on the muxer the rows before it left.
constexpr StandIn kStandIns[] = {
    {"psp", [](const MuxerRequest& r) { return !(r.video && r.audio); }, "mp4",
     "The input lacks video or audio: a plain MP4 file is written."},
    {"mp4",
     [](const MuxerRequest& r) {
         return (r.audio && IsAmr(r.audioCodec)) || (r.video && r.videoCodec == "h263");
     },
     "3gp", "AMR or H.263 is written in an MP4 file of the 3GP brand."},
};

}  // namespace

MuxerChoice ChooseMuxer(const MuxerRequest& request)
{
    MuxerChoice choice;
    if (request.format.empty())
        return choice;
    choice.muxer = TranslateMuxer(request.format);
    for (const StandIn& row : kStandIns) {
        if (choice.muxer == row.muxer && row.cannotHold(request)) {
            choice.muxer = row.replacement;
            choice.notes.emplace_back(row.note);
        }
    }
    return choice;
}

}  // namespace kestrum
