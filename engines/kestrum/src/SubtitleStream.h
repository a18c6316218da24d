#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FfmpegHandles.h"
#include "JobOptions.h"

namespace kestrum {

class OutputFile;

// What becomes of a subtitle stream of one coding in one container.
struct SubtitlePlan {
    enum class Way { Copy, Recode, Drop } way = Way::Drop;
    AVCodecID codec = AV_CODEC_ID_NONE;  // the output's coding (Copy: the source's own)
};

// Text subtitles stay as they are where the container takes their coding, else become the
// container's text coding: timed text in the MP4 family (MP4, MOV, 3GP), WebVTT in WebM, ASS in
// Matroska (which keeps SRT and ASS as they are). Picture subtitles (DVD, DVB, Blu-ray) go into
// Matroska only, unchanged. Every other container keeps none. Pure.
SubtitlePlan PlanSubtitle(AVCodecID source, std::string_view muxer);

// One subtitle stream of a run: its packets copied, or decoded and encoded again, onto the
// output's time line. The range cuts them: an event that overlaps the range's start begins at
// its start, shortened; one that overlaps its end is shortened; one wholly outside is dropped.
// Created before the output's header is written. Used on one thread.
class SubtitleStream {
public:
    struct Config {
        const AVStream* source = nullptr;
        // Added to the source's timestamps (source time base), as for the other streams.
        std::int64_t timestampShift = 0;
        const JobOptions* job = nullptr;
        OutputFile* output = nullptr;
    };

    static std::unique_ptr<SubtitleStream> Create(const Config& config, const SubtitlePlan& plan,
                                                  std::string& error);
    ~SubtitleStream();

    // Sends one packet of the source stream to the output.
    bool Feed(AVPacket* packet, std::string& error);

private:
    SubtitleStream() = default;
    bool OpenRecoder(AVCodecID target, std::string& error);
    // Moves the packet onto the output's time line in the source's time base; false when
    // nothing of it lies in the range.
    bool Cut(AVPacket* packet) const;
    bool Recode(AVPacket* packet, std::string& error);
    bool Write(AVPacket* packet, std::string& error);

    Config m_config;
    AVStream* m_stream = nullptr;
    CodecContext m_decoder;
    CodecContext m_encoder;
    Packet m_packet = MakePacket();
    std::int64_t m_lastDts = AV_NOPTS_VALUE;  // in the output stream's time base
};

// The subtitle streams of `input` (the first input) that the job keeps in `output`, each with
// its pipeline, in the file's order: every one or those the job names by number, but the one
// drawn onto the picture. Those the container cannot hold are left out with a note for each
// kind. False with `error` when the job names a stream the input lacks.
struct SubtitleRoute {
    int streamIndex = -1;
    std::unique_ptr<SubtitleStream> stream;
};
bool AddSubtitleStreams(const JobOptions& job, const AVFormatContext* input, std::int64_t offsetMs,
                        OutputFile& output, std::vector<SubtitleRoute>& routes,
                        std::vector<std::string>& notes, std::string& error);

}  // namespace kestrum
