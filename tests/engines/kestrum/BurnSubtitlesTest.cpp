// Subtitles burnt into the picture by the engine: a black clip with a text stream (an ASS event
// that draws a filled white rectangle over the top left quarter, behind an SRT stream that shows
// all the time) and a DVD bitmap stream that the test encodes with libavcodec from a rectangle it
// draws. The output's pictures, decoded by the ffmpeg program, must be bright in the rectangle
// during the event and black elsewhere and at other times; the times follow the range, the
// rectangle follows the scale, and a subtitle stream the input does not have fails the item.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/ArgumentLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

// The rectangle (top left quarter of the 96x64 picture) shows from 0.5 s to 1.0 s.
constexpr char kDrawing[] =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 96\n"
    "PlayResY: 64\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,"
    "0,0,1,0,0,7,0,0,0,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.50,0:00:01.00,Default,,0,0,0,,{\\an7\\pos(0,0)\\p1}m 0 0 l 48 0 48 32 0 "
    "32{\\p0}\n";

// A line of big text over the whole clip, in the first subtitle stream: burnt by mistake, it
// would light pictures the rectangle leaves black.
constexpr char kWords[] = "1\n00:00:00,000 --> 00:00:01,500\n<font size=\"120\">WW</font>\n";

// A black 96x64 clip of 1.5 s at 10 pictures a second.
std::vector<std::string> BlackVideo()
{
    return {"-v", "error", "-f", "lavfi", "-i", "color=c=black:size=96x64:rate=10:duration=1.5"};
}

// Writes a Matroska file at `path` holding one DVD subtitle: a white 48x32 rectangle at the top
// left of a 96x64 canvas, from 0.5 s to 1.0 s. Encoded by libavcodec, as a disc's would be.
bool WriteDvdSubtitle(const std::string& path)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    if (codec == nullptr)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = 96;
    encoder->height = 64;
    encoder->time_base = AVRational{1, 1000};
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0;
    AVFormatContext* output = nullptr;
    ok = ok && avformat_alloc_output_context2(&output, nullptr, "matroska", path.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    ok = stream != nullptr && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    if (ok)
        stream->time_base = AVRational{1, 1000};
    ok = ok && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(output, nullptr) >= 0;

    AVSubtitleRect rect{};
    rect.type = SUBTITLE_BITMAP;
    rect.w = 48;
    rect.h = 32;
    rect.nb_colors = 4;
    std::vector<std::uint8_t> indexes(48 * 32, 1);
    std::uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    rect.data[0] = indexes.data();
    rect.linesize[0] = 48;
    rect.data[1] = reinterpret_cast<std::uint8_t*>(palette);
    AVSubtitleRect* rects[] = {&rect};
    AVSubtitle subtitle{};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.end_display_time = 500;
    subtitle.pts = 500000;
    std::vector<std::uint8_t> buffer(1 << 16);
    const int size = ok ? avcodec_encode_subtitle(encoder, buffer.data(),
                                                  static_cast<int>(buffer.size()), &subtitle)
                        : -1;
    ok = size > 0;
    if (ok) {
        AVPacket* packet = av_packet_alloc();
        av_new_packet(packet, size);
        std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
        packet->pts = packet->dts = 500;
        packet->duration = 500;
        packet->stream_index = stream->index;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_free(&packet);
    }
    ok = ok && av_write_trailer(output) >= 0;
    if (output != nullptr) {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avcodec_free_context(&encoder);
    return ok;
}

// The grey levels of the output's picture at `seconds`, `width` x `height`; empty when none.
std::vector<std::uint8_t> PictureAt(const test::TempDir& dir, const std::string& path,
                                    double seconds, int width, int height)
{
    const std::string grey = dir.File("picture.gray");
    std::string output;
    if (test::RunProgram(
            "ffmpeg", {"-v", "error", "-y", "-ss", std::to_string(seconds), "-i", path, "-frames:v",
                       "1", "-f", "rawvideo", "-pix_fmt", "gray", grey}) != 0)
        return {};
    const std::string bytes = test::ReadAll(grey);
    if (bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    return {bytes.begin(), bytes.end()};
}

// The mean and the highest grey level of the part [x0, x1) x [y0, y1) of a picture `width`
// wide.
std::pair<double, int> Levels(const std::vector<std::uint8_t>& picture, int width, int x0, int y0,
                              int x1, int y1)
{
    double sum = 0;
    int highest = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int level = picture[static_cast<std::size_t>(y * width + x)];
            sum += level;
            highest = std::max(highest, level);
        }
    }
    return {sum / ((x1 - x0) * (y1 - y0)), highest};
}

class BurnSubtitles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new EngineEntry;
        s_dir = new test::TempDir;
        // A name with every character that means something to a filter graph.
        s_text = s_dir->File("text 'one' [a], b; c: d\\e=f.mkv");
        const std::string words = s_dir->Write("words.srt", kWords);
        const std::string drawing = s_dir->Write("drawing.ass", kDrawing);
        std::vector<std::string> arguments = BlackVideo();
        arguments.insert(arguments.end(),
                         {"-i", words, "-i", drawing, "-map", "0", "-map", "1", "-map", "2", "-c:v",
                          "mpeg4", "-q:v", "2", "-c:s", "ass", s_text});
        s_madeText = test::RunProgram("ffmpeg", arguments) == 0;

        const std::string dvd = s_dir->File("dvd.mkv");
        s_bitmap = s_dir->File("bitmap.mkv");
        arguments = BlackVideo();
        arguments.insert(arguments.end(), {"-i", dvd, "-map", "0", "-map", "1", "-c:v", "mpeg4",
                                           "-q:v", "2", "-c:s", "copy", s_bitmap});
        s_madeBitmap = WriteDvdSubtitle(dvd) && test::RunProgram("ffmpeg", arguments) == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_engine;
    }

    // Converts `input` to Matroska (MPEG-4 video at a high quality) with `options`.
    EngineEntry::Run Convert(const std::string& input, const std::string& options,
                             const std::string& output) const
    {
        return s_engine->Convert(" encoder -i " + QuotePath(input) + " " + options +
                                 " -f matroska -vcodec mpeg4 -b 4000000 -y " + QuotePath(output));
    }

    // Expects the output's picture at `seconds` to show the rectangle over the top left quarter
    // of its `width` x `height` (or, with `shown` false, to be black).
    void ExpectRectangle(const std::string& output, double seconds, bool shown, int width = 96,
                         int height = 64) const
    {
        SCOPED_TRACE("at " + std::to_string(seconds) + " s");
        const std::vector<std::uint8_t> picture = PictureAt(dir, output, seconds, width, height);
        ASSERT_FALSE(picture.empty());
        const int w = width;
        const int h = height;
        // Inside the quarter, away from its edges, and the other quarters, where no pixel may
        // light up (the words of the first stream would).
        const auto [inside, insideHighest] =
            Levels(picture, w, w / 16, h / 16, w * 7 / 16, h * 7 / 16);
        EXPECT_LT(Levels(picture, w, w * 9 / 16, 0, w, h).second, 60);
        EXPECT_LT(Levels(picture, w, 0, h * 9 / 16, w, h).second, 60);
        if (shown)
            EXPECT_GT(inside, 200);
        else
            EXPECT_LT(insideHighest, 60);
    }

    static EngineEntry* s_engine;
    static test::TempDir* s_dir;
    static std::string s_text;
    static std::string s_bitmap;
    static bool s_madeText;
    static bool s_madeBitmap;
    test::TempDir dir;
};

EngineEntry* BurnSubtitles::s_engine = nullptr;
test::TempDir* BurnSubtitles::s_dir = nullptr;
std::string BurnSubtitles::s_text;
std::string BurnSubtitles::s_bitmap;
bool BurnSubtitles::s_madeText = false;
bool BurnSubtitles::s_madeBitmap = false;

std::string Message(const EngineEntry::Run& run)
{
    return run.messages.empty() ? std::string() : run.messages.front();
}

// The second subtitle stream, a text one drawn by libass, shows during its event only, and is
// no stream of the output any more; the first one is kept as it is.
TEST_F(BurnSubtitles, TextStreamShowsAtItsTimes)
{
    ASSERT_TRUE(s_madeText);
    const std::string out = dir.File("text.mkv");
    const EngineEntry::Run run = Convert(s_text, "-burnsubtitles 2", out);
    ASSERT_EQ(run.result, 0) << Message(run);
    EXPECT_EQ(test::Probe(out).Count("subtitle"), 1);  // the words, kept as a stream
    ExpectRectangle(out, 0.2, false);
    ExpectRectangle(out, 0.7, true);
    ExpectRectangle(out, 1.3, false);
}

// With a range from 0.4 s, the event shows from 0.1 s to 0.6 s of the output; scaled to twice
// the size, the rectangle still covers the top left quarter.
TEST_F(BurnSubtitles, FollowTheRangeAndTheScale)
{
    ASSERT_TRUE(s_madeText);
    ASSERT_TRUE(s_madeBitmap);
    for (const auto& [input, number] : {std::pair{s_text, 2}, std::pair{s_bitmap, 1}}) {
        SCOPED_TRACE(input);
        const std::string out = dir.File("range.mkv");
        const EngineEntry::Run run =
            Convert(input,
                    "-ss 00:00:00.400 -t 00:00:01.000 -s 192x128 -subtitles none -burnsubtitles " +
                        std::to_string(number),
                    out);
        ASSERT_EQ(run.result, 0) << Message(run);
        ExpectRectangle(out, 0.0, false, 192, 128);
        ExpectRectangle(out, 0.3, true, 192, 128);
        ExpectRectangle(out, 0.8, false, 192, 128);
    }
}

// A DVD bitmap stream, decoded and laid over the pictures at its times.
TEST_F(BurnSubtitles, BitmapStreamShowsAtItsTimes)
{
    ASSERT_TRUE(s_madeBitmap);
    const std::string out = dir.File("bitmap.mkv");
    const EngineEntry::Run run = Convert(s_bitmap, "-subtitles none -burnsubtitles 1", out);
    ASSERT_EQ(run.result, 0) << Message(run);
    ExpectRectangle(out, 0.2, false);
    ExpectRectangle(out, 0.7, true);
    ExpectRectangle(out, 1.3, false);
}

// A number past the input's subtitle streams fails the item naming the file, and leaves no
// output; an audio format has no picture and ignores the number.
TEST_F(BurnSubtitles, AStreamTheInputLacksFails)
{
    ASSERT_TRUE(s_madeBitmap);
    const std::string out = dir.File("none.mkv");
    const EngineEntry::Run run = Convert(s_bitmap, "-burnsubtitles 2", out);
    EXPECT_NE(run.result, 0);
    EXPECT_NE(Message(run).find(s_bitmap), std::string::npos) << Message(run);
    EXPECT_NE(Message(run).find("no subtitle stream 2"), std::string::npos) << Message(run);
    EXPECT_FALSE(test::Probe(out).ok);

    ASSERT_TRUE(s_madeText);
    const std::string sound = dir.File("sound.wav");
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 0.5;
    spec.audioCodec = "pcm_s16le";
    const std::string audio = test::CachedClip("burn-subtitles-tone.wav", spec);
    const EngineEntry::Run ignored =
        s_engine->Convert(" encoder -i " + QuotePath(audio) +
                          " -burnsubtitles 3 -f wav -acodec pcm_s16le -y " + QuotePath(sound));
    EXPECT_EQ(ignored.result, 0) << Message(ignored);
}

}  // namespace
}  // namespace pellumar
