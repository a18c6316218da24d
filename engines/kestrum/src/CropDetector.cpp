#include "CropDetector.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ErrorText.h"
#include "FilterGraphLink.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/dict.h>
}

namespace kestrum {

namespace {

// One number cropdetect wrote into a picture's metadata; -1 when it is missing.
int CropValue(const AVFrame* frame, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(frame->metadata, key, nullptr, 0);
    return entry != nullptr ? std::atoi(entry->value) : -1;
}

}  // namespace

CropDetector::CropDetector(DisplayRotation rotation, AVRational timeBase)
    : m_rotation(std::move(rotation)), m_timeBase(timeBase)
{
}

bool CropDetector::Build(const AVFrame* like, std::string& error)
{
    m_graph.reset(avfilter_graph_alloc());
    m_source = m_sink = nullptr;
    if (!m_graph) {
        error = "Out of memory.";
        return false;
    }
    m_width = like->width;
    m_height = like->height;
    m_format = like->format;
    AVRational sar = like->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    char arguments[256];
    std::snprintf(arguments, sizeof arguments,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", m_width,
                  m_height, m_format, m_timeBase.num, m_timeBase.den, sar.num, sar.den);
    int result = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                              arguments, nullptr, m_graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, m_graph.get());
    if (result < 0) {
        error = "The border filters cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }

    // round=2: FFmpeg's default of 16 would report a 640x360 picture in a 640x480 frame as
    // 640x352. The margins are taken from the exact bounds (x1..y2) anyway, which cropdetect
    // reports beside its rounded size. reset_count=1 and skip=0: every picture is measured on
    // its own, the first one included. The limit is written with integers: a float would take
    // the decimal comma of the user's locale.
    char detect[160];
    std::snprintf(detect, sizeof detect, "cropdetect=limit=0.%06d:round=2:reset_count=1:skip=0",
                  kBlackLimitPpm);
    std::string chain = m_rotation.filters;
    if (!chain.empty())
        chain += ',';
    chain += detect;

    if (!LinkFilterChain(m_graph.get(), m_source, m_sink, chain, result)) {
        error = "Out of memory.";
        return false;
    }
    if (result < 0) {
        error =
            "The border filters \"" + chain + "\" cannot be set up (" + AvErrorText(result) + ").";
        return false;
    }
    return true;
}

bool CropDetector::Measure(const AVFrame* frame, std::optional<Margins>& margins,
                           std::string& error)
{
    margins.reset();
    if (!m_graph || frame->width != m_width || frame->height != m_height ||
        frame->format != m_format) {
        if (!Build(frame, error))
            return false;
    }
    // The graph takes a reference of its own; the caller's picture stays as it was.
    av_frame_unref(m_input.get());
    int result = av_frame_ref(m_input.get(), frame);
    if (result >= 0)
        result = av_buffersrc_add_frame_flags(m_source, m_input.get(), 0);
    if (result >= 0) {
        av_frame_unref(m_output.get());
        result = av_buffersink_get_frame(m_sink, m_output.get());
    }
    if (result < 0) {
        error = "Measuring the borders failed (" + AvErrorText(result) + ").";
        return false;
    }
    m_shownWidth = m_output->width;
    m_shownHeight = m_output->height;
    const AVFrame* measured = m_output.get();
    margins = MarginsOfSpan(m_shownWidth, m_shownHeight, CropValue(measured, "lavfi.cropdetect.x1"),
                            CropValue(measured, "lavfi.cropdetect.y1"),
                            CropValue(measured, "lavfi.cropdetect.x2"),
                            CropValue(measured, "lavfi.cropdetect.y2"));
    av_frame_unref(m_output.get());
    return true;
}

}  // namespace kestrum
