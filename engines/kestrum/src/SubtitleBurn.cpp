/*
 * Turns one subtitle stream of an input into RGBA overlays of the output picture's size, and
 * builds the libavfilter graph that lays them on the video. SubtitleBurner::Create opens the
 * decoder, Feed decodes packets into a libass track (text) or the m_pictures queue (bitmaps), and
 * OverlayAt gives the overlay that holds at a time. Both sides count in microseconds with
 * m_shiftUs added in Feed, and for bitmaps the times asked of OverlayAt must not go back, since
 * passed pictures are dropped. BurnChainText, MakeOverlaySource and LinkBurnChain work on the
 * graph and depend on the same labels: in, subs and out.
 */
#include "SubtitleBurn.h"

#include <algorithm>
#include <cstring>

#include "ErrorText.h"

extern "C" {
#include <ass/ass.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kestrum {

namespace {

constexpr AVRational kMicroseconds = {1, 1000000};

// The largest side of a bitmap subtitle's own canvas that is taken as it is (a 4K disc's is
// 3840).
constexpr int kMaxCanvas = 8192;

// libass talks about fonts it looks for; only its errors matter, and those the picture shows.
void QuietLibass(int, const char*, va_list, void*) {}

// Paints one of libass's images (an alpha map in one colour) over the straight-alpha RGBA
// `frame`.
void Blend(const ASS_Image& image, AVFrame& frame)
{
    // libass packs a colour as RRGGBBAA with the last byte a transparency, so it is turned round
    // here: 0xFF000000 is red 255 with opacity 255.
    const unsigned red = image.color >> 24;
    const unsigned green = (image.color >> 16) & 0xff;
    const unsigned blue = (image.color >> 8) & 0xff;
    const unsigned opacity = 255 - (image.color & 0xff);
    // An image may reach past the frame's edges. The loops are clipped to the frame, while the
    // alpha map is still indexed from the image's own corner.
    const int right = std::min(image.dst_x + image.w, frame.width);
    const int bottom = std::min(image.dst_y + image.h, frame.height);
    for (int y = std::max(image.dst_y, 0); y < bottom; ++y) {
        const unsigned char* alpha = image.bitmap + (y - image.dst_y) * image.stride;
        std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
        for (int x = std::max(image.dst_x, 0); x < right; ++x) {
            const unsigned a = alpha[x - image.dst_x] * opacity / 255;
            // Skipping a zero alpha also keeps `out` at 1 or more, which the divisions below need.
            if (a == 0)
                continue;
            std::uint8_t* p = row + 4 * x;
            // What the old pixel still adds through the new one. With a = 128 over an opaque
            // pixel, under = 255 * 127 / 255 = 127 and out = 255; red 255 over red 0 then gives
            // 255 * 128 / 255 = 128. As under is at most 255 - a, out never passes 255.
            const unsigned under = p[3] * (255 - a) / 255;
            const unsigned out = a + under;
            p[0] = static_cast<std::uint8_t>((red * a + p[0] * under) / out);
            p[1] = static_cast<std::uint8_t>((green * a + p[1] * under) / out);
            p[2] = static_cast<std::uint8_t>((blue * a + p[2] * under) / out);
            p[3] = static_cast<std::uint8_t>(out);
        }
    }
}

// A transparent RGBA frame of `width` x `height`; null when out of memory.
Frame TransparentFrame(int width, int height)
{
    Frame frame = MakeFrame();
    if (!frame)
        return nullptr;
    // The format and size have to be set before av_frame_get_buffer, which works out the
    // allocation from them.
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // The new buffer's contents are undefined, so it is cleared, row by row because linesize may
    // be larger than width * 4.
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], 0,
                    static_cast<std::size_t>(width) * 4);
    return frame;
}

}  // namespace

// `number` counts from 1 and over subtitle streams only, while the result is an index among all
// streams. With video, audio, subtitle, subtitle and number 2, it returns 3 and sets count to 2.
// The loop runs on after a match so that count is the full total; a number out of range gives -1.
int NthSubtitleStream(const AVFormatContext* input, int number, int& count)
{
    count = 0;
    int found = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (++count == number)
            found = static_cast<int>(i);
    }
    return found;
}

int FindBurnStream(const std::string& path, const AVFormatContext* input, int number,
                   std::string& error)
{
    int count = 0;
    const int index = NthSubtitleStream(input, number, count);
    // The count is filled in even when nothing was found, so the message can say how many there
    // are.
    if (index < 0) {
        error = "\"" + path + "\" has no subtitle stream " + std::to_string(number) +
                " to burn into the picture; it has " +
                (count == 0 ? std::string("none") : std::to_string(count)) + ".";
    }
    return index;
}

// pictureWidth and pictureHeight only stand in for a missing canvas size; width and height are
// those of the overlays. The stream pointer is kept and read again in Feed, so `input` must
// outlive the burner. On a failure the half-built object is destroyed with `b`, which the
// destructor allows for.
std::unique_ptr<SubtitleBurner> SubtitleBurner::Create(const AVFormatContext* input,
                                                       int streamIndex, std::int64_t shiftUs,
                                                       int pictureWidth, int pictureHeight,
                                                       int width, int height, std::string& error)
{
    std::unique_ptr<SubtitleBurner> b(new SubtitleBurner);
    b->m_stream = input->streams[streamIndex];
    b->m_streamIndex = streamIndex;
    b->m_shiftUs = shiftUs;
    b->m_width = width;
    b->m_height = height;
    const AVCodecParameters* parameters = b->m_stream->codecpar;
    // Bitmaps are placed on the subtitle's own canvas when it has one (a DVD's 720x576 over a
    // picture of any size), else on the picture's.
    // A size no disc or broadcast has is a broken header's, not a canvas to allocate.
    const bool ownCanvas = parameters->width > 0 && parameters->height > 0 &&
                           parameters->width <= kMaxCanvas && parameters->height <= kMaxCanvas;
    b->m_canvasWidth = std::max(ownCanvas ? parameters->width : pictureWidth, 1);
    b->m_canvasHeight = std::max(ownCanvas ? parameters->height : pictureHeight, 1);

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    if (codec == nullptr || descriptor == nullptr) {
        error = std::string("The ") + avcodec_get_name(parameters->codec_id) +
                " subtitle stream of the input cannot be decoded, so it cannot be burnt into "
                "the picture.";
        return nullptr;
    }
    b->m_decoder.reset(avcodec_alloc_context3(codec));
    if (!b->m_decoder || avcodec_parameters_to_context(b->m_decoder.get(), parameters) < 0) {
        error = "Out of memory.";
        return nullptr;
    }
    // The codec parameters carry no time base, so the decoder is told the unit of the packets'
    // times here, before it is opened.
    b->m_decoder->pkt_timebase = b->m_stream->time_base;
    const int result = avcodec_open2(b->m_decoder.get(), codec, nullptr);
    if (result < 0) {
        error = std::string("The ") + codec->name + " subtitle decoder cannot start (" +
                AvErrorText(result) + ").";
        return nullptr;
    }
    // Whatever is not marked as a bitmap codec goes through libass. OpenText has to follow
    // avcodec_open2, because it reads the subtitle header the opened decoder provides.
    b->m_text = (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) == 0;
    if (b->m_text && !b->OpenText(input, error))
        return nullptr;
    // One transparent frame serves for all times without a subtitle, so it must stay unwritten
    // after this.
    b->m_clear = TransparentFrame(width, height);
    if (!b->m_clear) {
        error = "Out of memory.";
        return nullptr;
    }
    return b;
}

// The track and renderer were made from the library, so it goes last. The pointers can be null: a
// bitmap stream never calls OpenText, and OpenText can stop halfway.
SubtitleBurner::~SubtitleBurner()
{
    if (m_track != nullptr)
        ass_free_track(m_track);
    if (m_renderer != nullptr)
        ass_renderer_done(m_renderer);
    if (m_library != nullptr)
        ass_library_done(m_library);
}

bool SubtitleBurner::OpenText(const AVFormatContext* input, std::string& error)
{
    m_library = ass_library_init();
    if (m_library == nullptr) {
        error = "The subtitle renderer cannot start.";
        return false;
    }
    ass_set_message_cb(m_library, QuietLibass, nullptr);
    // The fonts the file carries (Matroska attachments) come before the system's.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        // An attachment has no packets: its bytes are the stream's extradata, and its name and
        // type are in the metadata.
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT ||
            stream->codecpar->extradata_size <= 0)
            continue;
        const AVDictionaryEntry* type = av_dict_get(stream->metadata, "mimetype", nullptr, 0);
        const AVDictionaryEntry* name = av_dict_get(stream->metadata, "filename", nullptr, 0);
        if (type == nullptr || name == nullptr || std::strstr(type->value, "font") == nullptr)
            continue;
        ass_add_font(m_library, name->value, reinterpret_cast<char*>(stream->codecpar->extradata),
                     stream->codecpar->extradata_size);
    }
    m_renderer = ass_renderer_init(m_library);
    if (m_renderer == nullptr) {
        error = "The subtitle renderer cannot start.";
        return false;
    }
    // libass renders at the output size, so its images need no scaling before Blend.
    ass_set_frame_size(m_renderer, m_width, m_height);
    // The source picture's shape, so that a scaled output draws the letters as the source does.
    ass_set_storage_size(m_renderer, m_canvasWidth, m_canvasHeight);
    // This sets up libass's font selection, so it comes after the ass_add_font calls. No default
    // font file or family is named; the system's font provider is detected.
    ass_set_fonts(m_renderer, nullptr, nullptr, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    m_track = ass_new_track(m_library);
    if (m_track == nullptr) {
        error = "Out of memory.";
        return false;
    }
    // The decoder turns every text coding into ASS events under a header of its own.
    if (m_decoder->subtitle_header != nullptr && m_decoder->subtitle_header_size > 0)
        ass_process_codec_private(m_track, reinterpret_cast<char*>(m_decoder->subtitle_header),
                                  m_decoder->subtitle_header_size);
    return true;
}

// Nothing is reported to the caller: a packet without a time, or one that fails to decode, just
// adds no subtitle.
void SubtitleBurner::Feed(const AVPacket* packet)
{
    if (packet->pts == AV_NOPTS_VALUE)
        return;
    AVPacket* copy = av_packet_clone(packet);
    if (copy == nullptr)
        return;
    AVSubtitle subtitle{};
    int got = 0;
    const int result = avcodec_decode_subtitle2(m_decoder.get(), &subtitle, &got, copy);
    if (result >= 0 && got != 0) {
        // The display times are milliseconds counted from the packet's time. A pts of 90000 in
        // 1/90000 with a shift of -500000 gives packetUs 500000; display times 200 and 2200 then
        // give a start of 700000 and an end of 2700000.
        const std::int64_t packetUs =
            av_rescale_q(packet->pts, m_stream->time_base, kMicroseconds) + m_shiftUs;
        const std::int64_t startUs = packetUs + std::int64_t{subtitle.start_display_time} * 1000;
        // An end of 0 or "never" means: until the next one (or the packet's duration, for text).
        std::int64_t endUs = INT64_MAX;
        if (subtitle.end_display_time != 0 && subtitle.end_display_time != UINT32_MAX)
            endUs = packetUs + std::int64_t{subtitle.end_display_time} * 1000;
        else if (packet->duration > 0)
            endUs = packetUs + av_rescale_q(packet->duration, m_stream->time_base, kMicroseconds);
        // Text takes a length, bitmaps an end. INT64_MAX means no end and is passed on untouched:
        // with startUs taken off, AddText would no longer recognise it.
        if (m_text)
            AddText(subtitle, startUs, endUs == INT64_MAX ? INT64_MAX : endUs - startUs);
        else
            AddBitmap(subtitle, startUs, endUs);
        avsubtitle_free(&subtitle);
    }
    av_packet_free(&copy);
}

void SubtitleBurner::AddText(const AVSubtitle& subtitle, std::int64_t startUs,
                             std::int64_t durationUs)
{
    // libass takes milliseconds; an event without an end lasts as long as libass allows.
    const long long durationMs = durationUs == INT64_MAX ? INT32_MAX : durationUs / 1000;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        if (rect->ass == nullptr)
            continue;
        // The event's text carries no times in this form, so start and length go beside it.
        ass_process_chunk(m_track, rect->ass, static_cast<int>(std::strlen(rect->ass)),
                          startUs / 1000, durationMs);
    }
}

// Paints all rectangles of one subtitle onto a single canvas, scales that to the output size and
// queues it with its time range for OverlayAt.
void SubtitleBurner::AddBitmap(const AVSubtitle& subtitle, std::int64_t startUs, std::int64_t endUs)
{
    Picture picture;
    picture.startUs = startUs;
    picture.endUs = endUs;
    bool drawn = false;
    Frame canvas = TransparentFrame(m_canvasWidth, m_canvasHeight);
    if (!canvas)
        return;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect* rect = subtitle.rects[i];
        if (rect->type != SUBTITLE_BITMAP || rect->data[0] == nullptr || rect->data[1] == nullptr)
            continue;
        // For a bitmap rectangle data[0] holds one palette index per pixel and data[1] the
        // palette. An index past the declared colours leaves its pixel as it is.
        const auto* palette = reinterpret_cast<const std::uint32_t*>(rect->data[1]);
        const int colours = std::clamp(rect->nb_colors, 0, 256);
        const int right = std::min(rect->x + rect->w, m_canvasWidth);
        const int bottom = std::min(rect->y + rect->h, m_canvasHeight);
        for (int y = std::max(rect->y, 0); y < bottom; ++y) {
            const std::uint8_t* indexes = rect->data[0] + (y - rect->y) * rect->linesize[0];
            std::uint8_t* row =
                canvas->data[0] + static_cast<std::ptrdiff_t>(y) * canvas->linesize[0];
            for (int x = std::max(rect->x, 0); x < right; ++x) {
                const int index = indexes[x - rect->x];
                if (index >= colours)
                    continue;
                const std::uint32_t argb = palette[index];  // as in AV_PIX_FMT_PAL8
                // The bytes are put in RGBA order: 0xFF102030 becomes 10 20 30 FF. Pixels are
                // replaced, not blended, so where rectangles overlap the later one wins, even with
                // transparent pixels.
                std::uint8_t* p = row + 4 * x;
                p[0] = static_cast<std::uint8_t>(argb >> 16);
                p[1] = static_cast<std::uint8_t>(argb >> 8);
                p[2] = static_cast<std::uint8_t>(argb);
                p[3] = static_cast<std::uint8_t>(argb >> 24);
                drawn = drawn || p[3] != 0;
            }
        }
    }
    if (drawn && (m_canvasWidth != m_width || m_canvasHeight != m_height)) {
        // The canvas to the output picture, as the picture itself is scaled.
        Frame scaled = TransparentFrame(m_width, m_height);
        SwsContext* scale =
            sws_getContext(m_canvasWidth, m_canvasHeight, AV_PIX_FMT_RGBA, m_width, m_height,
                           AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        // sws_freeContext accepts null, so one branch serves both failures.
        if (!scaled || scale == nullptr) {
            sws_freeContext(scale);
            return;
        }
        sws_scale(scale, canvas->data, canvas->linesize, 0, m_canvasHeight, scaled->data,
                  scaled->linesize);
        sws_freeContext(scale);
        canvas = std::move(scaled);
    }
    // A subtitle with no visible pixel is queued all the same, without an overlay: it is what
    // takes the picture before it off the screen.
    if (drawn)
        picture.overlay = std::move(canvas);
    // A bitmap subtitle shows the whole screen's state: one that begins ends the ones before.
    while (!m_pictures.empty() && m_pictures.back().startUs >= startUs)
        m_pictures.pop_back();
    // Together with the loop above this keeps the starts rising and the ranges apart. With a
    // picture from 1 s without end queued, one starting at 3 s cuts it to 1-3 s.
    if (!m_pictures.empty())
        m_pictures.back().endUs = std::min(m_pictures.back().endUs, startUs);
    m_pictures.push_back(std::move(picture));
}

// The frame stays the burner's own, and a later OverlayAt or Feed may release it, so a caller that
// keeps it longer needs its own reference. Null is returned only when a text overlay cannot be
// allocated; a time without a subtitle gives the transparent frame.
const AVFrame* SubtitleBurner::OverlayAt(std::int64_t us)
{
    if (m_text) {
        int changed = 0;
        ASS_Image* images = ass_render_frame(m_renderer, m_track, us / 1000, &changed);
        if (images == nullptr)
            return m_clear.get();
        // `changed` compares with the previous render, so at 0 the overlay drawn earlier is still
        // right and the full-size blend is saved.
        if (changed == 0 && m_textOverlay)
            return m_textOverlay.get();
        // A new frame each time: the graph may still hold the one before.
        Frame overlay = TransparentFrame(m_width, m_height);
        if (!overlay)
            return nullptr;
        for (const ASS_Image* image = images; image != nullptr; image = image->next)
            Blend(*image, *overlay);
        m_textOverlay = std::move(overlay);
        return m_textOverlay.get();
    }
    // The pictures that ended before `us` are of no more use: the times only go on.
    while (m_pictures.size() > 1 && m_pictures[1].startUs <= us)
        m_pictures.pop_front();
    // The start is inclusive and the end exclusive: a picture from 1000000 to 3000000 shows at
    // 2999999 but no longer at 3000000.
    if (!m_pictures.empty() && m_pictures.front().endUs <= us)
        m_pictures.pop_front();
    // A picture that has yet to start stays queued for a later call.
    if (m_pictures.empty() || m_pictures.front().startUs > us || !m_pictures.front().overlay)
        return m_clear.get();
    return m_pictures.front().overlay.get();
}

// Writes the chain as a graph with two inputs. The steps trim=start=2, scale=640:360,
// format=yuv420p become "[subs]trim=start=2[burn_overlays];" followed by
// "[in]trim=start=2,scale=640:360[burn_picture];", the overlay of the two labels, then
// ",format=yuv420p[out]".
std::string BurnChainText(const FilterChain& chain)
{
    std::string pictures = "[in]";
    std::string overlays = "[subs]";
    bool rangeOnly = true;
    bool laid = false;
    for (const std::string& step : chain) {
        // The trim and setpts steps that open the chain are repeated on the overlays, so that both
        // inputs of the overlay filter keep the same times. After the first step of another kind
        // none is copied.
        const bool range = step.rfind("trim=", 0) == 0 || step.rfind("setpts=", 0) == 0;
        // A comma parts two filters, but must not follow a label such as "[in]".
        if (pictures.back() != ']')
            pictures += ',';
        pictures += step;
        // The overlay goes on once the picture has its output size: right after the scale,
        // before its pixel format or palette.
        if (!laid && step.rfind("scale=", 0) == 0) {
            // The overlays already have the output size, hence position 0:0. With eof_action=pass
            // the picture goes on alone once the overlays end.
            pictures +=
                "[burn_picture];[burn_picture][burn_overlays]overlay=x=0:y=0:format=auto:eof_"
                "action=pass";
            laid = true;
        }
        if (range && rangeOnly) {
            if (overlays.back() != ']')
                overlays += ',';
            overlays += step;
        } else {
            rangeOnly = false;
        }
    }
    // Without a scale step the picture keeps its size, and the overlay goes on after the last
    // step.
    if (!laid)
        pictures +=
            "[burn_picture];[burn_picture][burn_overlays]overlay=x=0:y=0:format=auto:eof_action="
            "pass";
    // A graph needs a filter between two labels; "null" passes the overlays through unchanged.
    if (overlays == "[subs]")
        overlays += "null";
    return overlays + "[burn_overlays];" + pictures + "[out]";
}

// The buffer source takes frames pushed in by the caller, so their size, RGBA format and time base
// are declared up front and have to match what is pushed. The result is libavfilter's code,
// negative on failure.
int MakeOverlaySource(AVFilterGraph* graph, AVRational timeBase, int width, int height,
                      AVFilterContext** source)
{
    char arguments[256];
    std::snprintf(arguments, sizeof arguments,
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", width, height,
                  static_cast<int>(AV_PIX_FMT_RGBA), timeBase.num, timeBase.den);
    return avfilter_graph_create_filter(source, avfilter_get_by_name("buffer"), "subs", arguments,
                                        nullptr, graph);
}

// There are two ways to fail: false means out of memory and leaves `result` untouched, while
// libavfilter's own errors come back as true with a negative `result`. A caller has to check both.
bool LinkBurnChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* overlays,
                   AVFilterContext* sink, const std::string& chain, int& result)
{
    AVFilterInOut* pictures = avfilter_inout_alloc();
    AVFilterInOut* subs = avfilter_inout_alloc();
    AVFilterInOut* out = avfilter_inout_alloc();
    if (pictures == nullptr || subs == nullptr || out == nullptr) {
        avfilter_inout_free(&pictures);
        avfilter_inout_free(&subs);
        avfilter_inout_free(&out);
        return false;
    }
    // The names must equal the open labels of BurnChainText. Both sources form one list, linked
    // through `next`.
    pictures->name = av_strdup("in");
    pictures->filter_ctx = source;
    pictures->next = subs;
    subs->name = av_strdup("subs");
    subs->filter_ctx = overlays;
    out->name = av_strdup("out");
    out->filter_ctx = sink;
    // The sides are seen from outside the text: the sink is the open input its "[out]" feeds, and
    // the two sources are the open outputs that its "[in]" and "[subs]" read.
    result = avfilter_graph_parse_ptr(graph, chain.c_str(), &out, &pictures, nullptr);
    // The parser leaves in these pointers what it did not link. `subs` is not freed by itself,
    // since it belongs to the list that starts at `pictures`.
    avfilter_inout_free(&pictures);
    avfilter_inout_free(&out);
    // Formats and sizes are settled between the filters only once all of them are linked, so this
    // comes last.
    if (result >= 0)
        result = avfilter_graph_config(graph, nullptr);
    return true;
}

}  // namespace kestrum
