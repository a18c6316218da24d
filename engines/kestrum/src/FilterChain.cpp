#include "FilterChain.h"

#include <algorithm>
#include <cstdio>

#include "ToneMap.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace kestrum {

namespace {

// "12.345" seconds from milliseconds, for the trim filters.
std::string Seconds(std::int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

// The steps that cut the job's range out of the sound and start it at 0. None when the whole
// stream is wanted.
void AddAudioRange(FilterChain& chain, const JobOptions& job)
{
    if (job.startMs <= 0 && job.durationMs <= 0)
        return;
    std::string trim = "atrim=start=" + Seconds(job.startMs);
    if (job.durationMs > 0)
        trim += ":end=" + Seconds(job.startMs + job.durationMs);
    chain.push_back(trim);
    chain.push_back("asetpts=PTS-STARTPTS");
}

// The picture's range: from its start, as long as it lasts, counted from the first frame kept.
// The frames are moved back by the range's start, not to the first frame kept, so that a frame
// that begins after the start keeps its place on the output's time line.
void AddVideoRange(FilterChain& chain, const JobOptions& job)
{
    if (job.startMs <= 0 && job.durationMs <= 0)
        return;
    std::string trim = "trim=";
    if (job.startMs > 0)
        trim += "start=" + Seconds(job.startMs);
    if (job.durationMs > 0)
        trim += std::string(job.startMs > 0 ? ":" : "") + "duration=" + Seconds(job.durationMs);
    chain.push_back(trim);
    if (job.startMs > 0)
        chain.push_back("setpts=PTS-round(" + Seconds(job.startMs) + "/TB)");
}

}  // namespace

FilterChain VideoChain(const JobOptions& job, const VideoSource& source, const VideoTarget& target)
{
    FilterChain chain;
    AddVideoRange(chain, job);
    if (!source.rotation.filters.empty())
        chain.push_back(source.rotation.filters);
    if (job.cropLeft > 0 || job.cropTop > 0 || job.cropRight > 0 || job.cropBottom > 0) {
        chain.push_back("crop=w=iw-" + std::to_string(job.cropLeft + job.cropRight) + ":h=ih-" +
                        std::to_string(job.cropTop + job.cropBottom) +
                        ":x=" + std::to_string(job.cropLeft) + ":y=" + std::to_string(job.cropTop));
    }
    chain.push_back("scale=w=" + std::to_string(target.width) +
                    ":h=" + std::to_string(target.height) + ":flags=bicubic");
    // An HDR source going into fewer than 10 bits is tone mapped last, at the target's size;
    // its steps end in the target's pixel format (for GIF, the palette's RGB).
    const bool toneMap = NeedsToneMap(source, target.pixelFormat);
    if (toneMap)
        chain.push_back(ToneMapSteps(source, target.gif ? AV_PIX_FMT_NONE : target.pixelFormat));
    if (target.gif) {
        chain.push_back(
            "format=rgb24,split[colours][picture];[colours]palettegen=stats_mode=single:"
            "reserve_transparent=0[palette];[picture][palette]paletteuse=new=1");
    } else if (!toneMap) {
        chain.push_back(std::string("format=") + av_get_pix_fmt_name(target.pixelFormat));
    }
    return chain;
}

std::string LoudnessStep(const TrackGain& gain, double ceiling)
{
    const LoudnessFigures& source = gain.source;
    std::string step;
    if (source.truePeak + gain.gainDb <= ceiling) {
        step = "volume=volume=";
        AppendLoudnessNumber(step, gain.gainDb);
        return step + "dB";
    }
    // loudnorm refuses values outside its ranges; the range target never asks for less range
    // than the source has, so that the dynamic mode only holds the peaks.
    const auto field = [&step](const char* name, double value, double low, double high) {
        step += step.empty() ? "loudnorm=" : ":";
        step += name;
        step += '=';
        AppendLoudnessNumber(step, std::clamp(value, low, high));
    };
    field("I", source.integrated + gain.gainDb, -70, -5);
    field("TP", ceiling, -9, 0);
    field("LRA", std::max(source.range + 1, 7.0), 1, 50);
    field("measured_I", source.integrated, -99, 0);
    field("measured_LRA", source.range, 0, 99);
    field("measured_TP", source.truePeak, -99, 99);
    field("measured_thresh", source.threshold, -99, 0);
    return step + ":linear=false";
}

FilterChain AudioChain(const JobOptions& job, bool startsLate, const AudioTarget& target,
                       const TrackGain* gain)
{
    FilterChain chain;
    AddAudioRange(chain, job);
    if (chain.empty() && startsLate)
        chain.push_back("aresample=async=1:first_pts=0");
    if (gain != nullptr)
        chain.push_back(LoudnessStep(*gain, job.peakCeiling));
    chain.push_back("aresample=" + std::to_string(target.sampleRate));
    chain.push_back(std::string("aformat=sample_fmts=") +
                    av_get_sample_fmt_name(target.sampleFormat) +
                    ":channel_layouts=" + target.layout);
    return chain;
}

std::string ChainText(const FilterChain& chain)
{
    std::string text;
    for (const std::string& step : chain) {
        if (!text.empty())
            text += ',';
        text += step;
    }
    return text;
}

}  // namespace kestrum
