#pragma once

#include <optional>
#include <string>

#include "BorderMargins.h"
#include "DisplayRotation.h"
#include "FfmpegHandles.h"

namespace kestrum {

// Measures the black borders of single decoded pictures with FFmpeg's cropdetect filter, after
// turning them as the stream is shown. Each picture is measured on its own. Used on one thread.
class CropDetector {
public:
    // A row or column is black when its average brightness is at most this share of the full
    // range, in millionths: 24 of 255 at 8 bits (FFmpeg's own default), as much at other bit
    // depths.
    static constexpr int kBlackLimitPpm = 94118;

    CropDetector(DisplayRotation rotation, AVRational timeBase);

    // Measures `frame` (left as it is). On success `margins` holds its borders, or nothing when
    // the picture is black, and ShownWidth/ShownHeight its size as shown. False with `error`
    // when the filters cannot run.
    bool Measure(const AVFrame* frame, std::optional<Margins>& margins, std::string& error);

    int ShownWidth() const { return m_shownWidth; }
    int ShownHeight() const { return m_shownHeight; }

private:
    bool Build(const AVFrame* like, std::string& error);

    DisplayRotation m_rotation;
    AVRational m_timeBase;
    FilterGraph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    Frame m_input = MakeFrame();
    Frame m_output = MakeFrame();
    // What the graph was built for; a picture that differs rebuilds it.
    int m_width = -1;
    int m_height = -1;
    int m_format = -1;
    int m_shownWidth = 0;
    int m_shownHeight = 0;
};

}  // namespace kestrum
