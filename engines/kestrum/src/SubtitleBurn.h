#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "FfmpegHandles.h"
#include "FilterChain.h"

struct ass_library;
struct ass_renderer;
struct ass_track;

namespace kestrum {

// The index of the input's subtitle stream `number` (from 1, in the file's order), or -1 when
// it has fewer. `count` gets how many it has.
int NthSubtitleStream(const AVFormatContext* input, int number, int& count);

// NthSubtitleStream for the stream to burn in; -1 with `error` naming the file at `path` when it
// has no such stream.
int FindBurnStream(const std::string& path, const AVFormatContext* input, int number,
                   std::string& error);

// One subtitle stream drawn onto the picture. Its packets, read with the video's, are decoded
// here; for every picture the pipeline asks for the overlay at that picture's time: an RGBA
// frame of the output picture's size, transparent where no subtitle shows, which the filter
// graph lays over the scaled picture (BurnChainText). Text subtitles are drawn by libass at the
// output's size, so that they are sharp and placed on the picture that is shown, cropped or not;
// bitmap subtitles (DVD, DVB, Blu-ray) are painted on their own canvas (the stream's size, else
// the picture's) and that canvas is scaled to the output picture, as the video is.
//
// libass is used directly rather than through the `subtitles` or `ass` filters: those open the
// file again by a name put into the filter graph's text, whereas here the events come from the
// packets the conversion reads anyway, and no path ever reaches a filter description.
class SubtitleBurner {
public:
    // Null with `error` set when the stream cannot be decoded. `shiftUs` is added to the
    // stream's times (microseconds), as the video's timestamp shift is to the pictures';
    // `pictureWidth` x `pictureHeight` is the source picture's size, `width` x `height` the
    // output's.
    static std::unique_ptr<SubtitleBurner> Create(const AVFormatContext* input, int streamIndex,
                                                  std::int64_t shiftUs, int pictureWidth,
                                                  int pictureHeight, int width, int height,
                                                  std::string& error);
    ~SubtitleBurner();

    int StreamIndex() const { return m_streamIndex; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Decodes one packet of the stream; a damaged packet is passed over, as players do.
    void Feed(const AVPacket* packet);

    // The overlay at `us` (microseconds on the shifted time line); null when out of memory. The
    // frame is never written again once returned, so the filter graph may hold references.
    const AVFrame* OverlayAt(std::int64_t us);

private:
    // A bitmap subtitle: the output-sized overlay it makes, shown from `startUs` to `endUs`
    // (or until the next one begins).
    struct Picture {
        std::int64_t startUs = 0;
        std::int64_t endUs = INT64_MAX;
        Frame overlay;  // null for a subtitle that clears the screen
    };

    SubtitleBurner() = default;
    bool OpenText(const AVFormatContext* input, std::string& error);
    void AddText(const AVSubtitle& subtitle, std::int64_t startUs, std::int64_t durationUs);
    void AddBitmap(const AVSubtitle& subtitle, std::int64_t startUs, std::int64_t endUs);
    Frame NewOverlay() const;

    const AVStream* m_stream = nullptr;
    int m_streamIndex = -1;
    std::int64_t m_shiftUs = 0;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_text = false;
    CodecContext m_decoder;

    ass_library* m_library = nullptr;
    ass_renderer* m_renderer = nullptr;
    ass_track* m_track = nullptr;

    std::deque<Picture> m_pictures;  // bitmap subtitles in their order, the shown one first
    Frame m_clear;                   // the overlay where nothing shows
    Frame m_textOverlay;             // libass's latest drawing
};

// The video chain with the overlay laid on after the scale, as one labelled filter-graph text:
// the pictures enter at "in", the overlays at "subs" and the result leaves at "out". The
// overlays go through the chain's range steps as the pictures do: each is given its picture's
// timestamp, so both come out of the range cut on the same time line.
std::string BurnChainText(const FilterChain& chain);

// The graph's entry for the overlays: RGBA frames of `width` x `height` in `timeBase`.
int MakeOverlaySource(AVFilterGraph* graph, AVRational timeBase, int width, int height,
                      AVFilterContext** source);

// LinkFilterChain with the overlays' entry as well.
bool LinkBurnChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* overlays,
                   AVFilterContext* sink, const std::string& chain, int& result);

}  // namespace kestrum
