// The source's subtitle streams in the outputs: a small Matroska file with an SRT and an ASS
// stream (languages, titles, default and forced marks), an MP4 with timed text, a WebM with
// WebVTT and a Matroska file with DVD picture subtitles encoded here by libavcodec go through
// the engine's entry; ffprobe reads back which streams each container kept, in which coding,
// and where the events fall after a time range.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "SubtitleStream.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ArgumentLine.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "core/engine/SubtitleRule.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// The range tests work from these times: events at 0.2-0.8 s and 1.1-1.7 s, each 0.6 s long. A
// range from 0.5 s for 1 s must turn them into 0.0+0.3 and 0.6+0.4. Moving an event here means
// working out those numbers again, and WriteDvdSubtitles repeats the same two times in
// milliseconds.
constexpr char kSrt[] =
    "1\n00:00:00,200 --> 00:00:00,800\nFirst line\n\n"
    "2\n00:00:01,100 --> 00:00:01,700\nSecond line\n\n";

// Its events, at 0.3-1.0 s and 1.4-1.9 s, start and end at other times than those of kSrt, so a
// test that reads the second subtitle stream cannot pass on the events of the first.
constexpr char kAss[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.30,0:00:01.00,Default,,0,0,0,,Sign one\n"
    "Dialogue: 0,0:00:01.40,0:00:01.90,Default,,0,0,0,,Sign two\n";

// One subtitle stream as ffprobe tells it. ProbeSubtitles fills it by position, and the three
// strings and two flags stand side by side, so a changed field order would still compile and
// silently mix up language and title or the two marks.
struct SubtitleStreamInfo {
    std::string codec;
    std::string language;
    std::string title;
    bool isDefault = false;
    bool forced = false;
};

// Runs ffprobe on `path` with `arguments` (json); the parsed answer.
QJsonObject ProbeJson(const std::string& path, std::vector<std::string> arguments)
{
    // The common options go in front of the caller's and the path goes last. The vector is taken
    // by value, so the caller's list stays as it was.
    arguments.insert(arguments.begin(), {"-v", "error", "-of", "json"});
    arguments.push_back(path);
    std::string json;
    EXPECT_EQ(test::RunProgram("ffprobe", arguments, &json), 0) << path;
    // An answer that cannot be parsed gives an empty object. The callers' loops then find no
    // streams or packets, and their own checks report it.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// The streams come in the container's order, so index n here is the same stream as Events(path,
// n). Pictures and sound are skipped.
std::vector<SubtitleStreamInfo> ProbeSubtitles(const std::string& path)
{
    std::vector<SubtitleStreamInfo> found;
    const QJsonObject root = ProbeJson(path, {"-show_streams"});
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() != "subtitle")
            continue;
        const QJsonObject tags = stream.value("tags").toObject();
        const QJsonObject disposition = stream.value("disposition").toObject();
        // A missing tag or mark reads as an empty string or 0, so a container that keeps no title
        // gives "" here and does not fail.
        found.push_back({stream.value("codec_name").toString().toStdString(),
                         tags.value("language").toString().toStdString(),
                         tags.value("title").toString().toStdString(),
                         disposition.value("default").toInt() != 0,
                         disposition.value("forced").toInt() != 0});
    }
    return found;
}

// Reduces the streams to their codec names, so that one comparison checks number, order and coding
// together and a failure prints both lists.
std::vector<std::string> Codecs(const std::vector<SubtitleStreamInfo>& streams)
{
    std::vector<std::string> codecs;
    for (const SubtitleStreamInfo& s : streams)
        codecs.push_back(s.codec);
    return codecs;
}

// Both in seconds. The start is counted from the first picture, not from the file's zero.
struct Event {
    double start = 0;
    double duration = 0;
};

// The packets of the `n`th subtitle stream (from 0) of `path`, timed from the start of its
// picture (a muxer moves every stream later alike where an encoder's delay would make
// timestamps negative).
std::vector<Event> Events(const std::string& path, int n)
{
    std::vector<Event> events;
    // Stays 0 when the file has no picture; the event times are then the file's own.
    double pictureStart = 0;
    const QJsonObject streams = ProbeJson(
        path, {"-select_streams", "v:0", "-show_entries", "stream=start_time", "-show_streams"});
    // ffprobe writes times as JSON strings, hence the way through toString. "v:0" selects one
    // stream, so the loop runs at most once.
    for (const QJsonValue& value : streams.value("streams").toArray())
        pictureStart = value.toObject().value("start_time").toString().toDouble();
    // Packets are read, not decoded text, so the empty samples that a timed text track puts
    // between events are listed as events too. Callers that read MP4 files have to look past them.
    const QJsonObject root =
        ProbeJson(path, {"-select_streams", "s:" + std::to_string(n), "-show_entries",
                         "packet=pts_time,duration_time", "-show_packets"});
    for (const QJsonValue& value : root.value("packets").toArray()) {
        const QJsonObject packet = value.toObject();
        // With a picture that starts at 0.021 s, a packet at 0.221 s gives a start of 0.2 s. A
        // packet without a duration gives 0.
        events.push_back({packet.value("pts_time").toString().toDouble() - pictureStart,
                          packet.value("duration_time").toString().toDouble()});
    }
    return events;
}

// An MKV holding one Spanish DVD subtitle stream of two events (a striped bar drawn here),
// encoded by libavcodec's DVD subtitle encoder and written by libavformat.
bool WriteDvdSubtitles(const std::string& path)
{
    // Without this encoder in libavcodec the function gives false, s_made becomes false and SetUp
    // fails each test of the fixture.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    if (codec == nullptr)
        return false;
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    // The same 96x64 as the picture of source.mkv, with which this stream is muxed later. The bar
    // drawn below, 32x8 at (8, 48), lies inside it.
    encoder->width = 96;
    encoder->height = 64;
    encoder->time_base = AV_TIME_BASE_Q;
    AVFormatContext* output = nullptr;
    // Each step runs only when the one before it succeeded. When the encoder does not open, output
    // stays null, which the cleanup at the end tests for.
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
              avformat_alloc_output_context2(&output, nullptr, "matroska", path.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(output, nullptr) : nullptr;
    // Has to follow avcodec_open2: the copy takes the encoder's extradata along, and that is set
    // up while the encoder opens.
    ok = stream != nullptr && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    if (ok) {
        // Milliseconds, the unit Matroska counts in by default. The packets below are stamped with
        // startMs and lengthMs directly, without rescaling, so this unit and those values belong
        // together.
        stream->time_base = AVRational{1, 1000};
        av_dict_set(&stream->metadata, "language", "spa", 0);
        // The header is written through output->pb, so the file must be open first.
        ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(output, nullptr) >= 0;
    }
    const int width = 32;
    const int height = 8;
    std::vector<std::uint8_t> pixels(width * height);
    // Each row has one colour index: rows 0, 1 and 2 get 1, 2 and 3, row 3 gets 1 again. Index 0,
    // the transparent one, is not drawn.
    for (int i = 0; i < width * height; ++i)
        pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(1 + (i / width) % 3);
    // Four entries with alpha in the top byte: transparent, white, black and red. The count must
    // agree with nb_colors below.
    std::uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xffff0000};
    std::vector<std::uint8_t> buffer(64 * 1024);
    // Start and length in milliseconds, equal to the two events of kSrt: 200+600 ends at 0.8 s,
    // 1100+600 at 1.7 s.
    for (const auto& [startMs, lengthMs] : {std::pair{200, 600}, std::pair{1100, 600}}) {
        if (!ok)
            break;
        // The rectangle borrows the memory of pixels and palette, and the subtitle borrows the
        // rectangle. None of it came from FFmpeg's allocator, so avsubtitle_free must not be
        // called on it.
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = 8;
        rect.y = 48;
        rect.w = width;
        rect.h = height;
        rect.nb_colors = 4;
        rect.data[0] = pixels.data();
        rect.linesize[0] = width;
        rect.data[1] = reinterpret_cast<std::uint8_t*>(palette);
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle subtitle{};
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        // AVSubtitle mixes units: pts is in microseconds, so 200 ms becomes 200000, while
        // end_display_time is in milliseconds counted from pts. start_display_time stays 0, so the
        // event shows at once.
        subtitle.pts = std::int64_t{startMs} * 1000;
        subtitle.end_display_time = static_cast<std::uint32_t>(lengthMs);
        const int size = avcodec_encode_subtitle(encoder, buffer.data(),
                                                 static_cast<int>(buffer.size()), &subtitle);
        AVPacket* packet = av_packet_alloc();
        // A size of 0 or less means that nothing was encoded. The packet exists by then in either
        // case and is freed after the block.
        ok = size > 0 && av_new_packet(packet, size) >= 0;
        if (ok) {
            std::copy_n(buffer.data(), size, packet->data);
            packet->pts = packet->dts = startMs;
            packet->duration = lengthMs;
            packet->stream_index = 0;
            // Each picture stands alone, so each packet is a point where reading can begin.
            packet->flags |= AV_PKT_FLAG_KEY;
            // The muxer takes over the packet's data and leaves the packet blank; av_packet_free
            // then releases just the empty struct.
            ok = av_interleaved_write_frame(output, packet) >= 0;
        }
        av_packet_free(&packet);
    }
    // The trailer may follow only a header that was written. When an earlier step failed it is
    // left out, and the result is false.
    ok = ok && av_write_trailer(output) >= 0;
    // avformat_free_context frees the stream but does not close pb, so the file is closed first.
    // avio_closep accepts a pb that was never opened.
    if (output != nullptr) {
        avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avcodec_free_context(&encoder);
    return ok;
}

// The source files, the engine and the catalogue are made once for the suite and shared through
// the static members; the tests read the sources and write their outputs into their own `dir`. A
// typical test converts one source with Convert, then reads the result back with ProbeSubtitles
// and Events and compares it with times worked out from kSrt and kAss.
class SubtitleStreams : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new test::EngineEntry;
        s_dir = new test::TempDir;
        s_catalogue = new MediaCatalogue{"Korvane Drennick"};
        s_catalogue->BuildCatalogue({s_dir->File("none.xml"), {}});
        const std::string srt = s_dir->Write("subs.srt", kSrt);
        const std::string ass = s_dir->Write("subs.ass", kAss);
        // Two seconds of a small picture with a key frame every half second (a seek to a range
        // lands close to its start) and a tone, the French SRT the default, the German ASS
        // forced.
        const std::vector<std::string> av = {
            "-v", "error",
            "-f", "lavfi",
            "-i", "testsrc=size=96x64:rate=10:duration=2",
            "-f", "lavfi",
            "-i", "sine=frequency=440:sample_rate=44100:duration=2"};
        // The inputs are 0 picture, 1 sound, 2 SRT and 3 ASS, and the maps keep that order, so the
        // SRT is subtitle stream 0 and the ASS stream 1 wherever the tests count them. Copying
        // keeps them as "subrip" and "ass". "-g 5" at 10 pictures a second gives the key frame
        // every half second.
        std::vector<std::string> mkv = av;
        mkv.insert(mkv.end(), {"-i",
                               srt,
                               "-i",
                               ass,
                               "-map",
                               "0",
                               "-map",
                               "1",
                               "-map",
                               "2",
                               "-map",
                               "3",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-g",
                               "5",
                               "-c:a",
                               "flac",
                               "-c:s",
                               "copy",
                               "-metadata:s:s:0",
                               "language=fra",
                               "-metadata:s:s:0",
                               "title=Français",
                               "-metadata:s:s:1",
                               "language=deu",
                               "-metadata:s:s:1",
                               "title=Schilder",
                               "-disposition:s:0",
                               "default",
                               "-disposition:s:1",
                               "forced",
                               s_dir->File("source.mkv")});
        // The SRT events again, recoded to timed text: the source for the "mov_text" cases. It has
        // a language but no title.
        std::vector<std::string> mp4 = av;
        mp4.insert(mp4.end(), {"-i", srt, "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264",
                               "-preset", "ultrafast", "-c:a", "aac", "-c:s", "mov_text",
                               "-metadata:s:s:0", "language=eng", s_dir->File("source.mp4")});
        // The SRT events as WebVTT, with a language and a title. The realtime settings keep the
        // VP9 encoder quick.
        std::vector<std::string> webm = av;
        webm.insert(webm.end(), {"-i",
                                 srt,
                                 "-map",
                                 "0",
                                 "-map",
                                 "1",
                                 "-map",
                                 "2",
                                 "-c:v",
                                 "libvpx-vp9",
                                 "-deadline",
                                 "realtime",
                                 "-cpu-used",
                                 "8",
                                 "-c:a",
                                 "libopus",
                                 "-c:s",
                                 "webvtt",
                                 "-metadata:s:s:0",
                                 "language=ita",
                                 "-metadata:s:s:0",
                                 "title=Italiano",
                                 s_dir->File("source.webm")});
        // The order matters: the last command reads source.mkv, made by the first, and
        // dvd-only.mkv, made just before it. It maps just picture and sound from source.mkv, so
        // the DVD stream is the one subtitle stream of dvd.mkv. The chain stops at the first
        // failure.
        s_made =
            test::RunProgram("ffmpeg", mkv) == 0 && test::RunProgram("ffmpeg", mp4) == 0 &&
            test::RunProgram("ffmpeg", webm) == 0 &&
            WriteDvdSubtitles(s_dir->File("dvd-only.mkv")) &&
            test::RunProgram("ffmpeg", {"-v", "error", "-i", s_dir->File("source.mkv"), "-i",
                                        s_dir->File("dvd-only.mkv"), "-map", "0:v", "-map", "0:a",
                                        "-map", "1", "-c", "copy", s_dir->File("dvd.mkv")}) == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_catalogue;
        delete s_dir;
        delete s_engine;
        s_catalogue = nullptr;
        s_dir = nullptr;
        s_engine = nullptr;
    }

    // A fatal failure in SetUp makes Google Test skip the test's body, so no test runs on sources
    // that are missing or half made.
    void SetUp() override { ASSERT_TRUE(s_made) << "the source files could not be made"; }

    static std::string Source(const char* name) { return s_dir->File(name); }

    // Converts `input` to `output` with the engine options `options`; what the run said.
    static test::EngineEntry::Run Convert(const std::string& input, const std::string& options,
                                          const std::string& output)
    {
        // The paths are quoted but the options are not, since they are several arguments in one
        // string. They stand between input and output, where the tests also put a range or a
        // "-subtitles" choice.
        const std::string line =
            " encoder -i " + QuotePath(input) + " " + options + " -y " + QuotePath(output);
        test::EngineEntry::Run run = s_engine->Convert(line);
        // Does not stop the calling test, which goes on to probe the output. A test that expects a
        // conversion to fail has to call s_engine->Convert itself.
        EXPECT_EQ(run.result, 0) << line << "\n" << (run.messages.empty() ? "" : run.messages[0]);
        return run;
    }

    static test::EngineEntry* s_engine;
    static test::TempDir* s_dir;
    static MediaCatalogue* s_catalogue;
    static bool s_made;
    test::TempDir dir;
};

test::EngineEntry* SubtitleStreams::s_engine = nullptr;
test::TempDir* SubtitleStreams::s_dir = nullptr;
MediaCatalogue* SubtitleStreams::s_catalogue = nullptr;
bool SubtitleStreams::s_made = false;

// None of the three names subtitles, so they show what the engine does by default. Tests put
// "-ss", "-t" or "-subtitles" in front of them.
constexpr char kMkv[] = "-f matroska -vcodec libx264 -acodec libvorbis";
constexpr char kMp4[] = "-f mp4 -vcodec libx264 -acodec aac";
constexpr char kWebm[] = "-f webm -vcodec libvpx-vp9 -speed 8 -acodec libopus";

TEST(SubtitlePlan, KeepsWhatTheContainerTakesAndTurnsTheRestIntoItsOwn)
{
    using kestrum::PlanSubtitle;
    using Way = kestrum::SubtitlePlan::Way;
    // The table's rule: a coding the container takes is copied; other text becomes the container's
    // own kind (ASS in Matroska, WebVTT in WebM, timed text in the MP4 family); pictures it cannot
    // hold are dropped, and so is everything in the rows for "psp", "avi" and "mpegts". The plan
    // looks at coding and muxer alone: SRT into "3gp" is recoded here, although the catalogue's
    // phone formats keep none by KeepsSubtitles.
    const struct {
        AVCodecID source;
        const char* muxer;
        Way way;
        AVCodecID codec;
    } cases[] = {
        {AV_CODEC_ID_SUBRIP, "matroska", Way::Copy, AV_CODEC_ID_SUBRIP},
        {AV_CODEC_ID_ASS, "matroska", Way::Copy, AV_CODEC_ID_ASS},
        {AV_CODEC_ID_MOV_TEXT, "matroska", Way::Recode, AV_CODEC_ID_ASS},
        {AV_CODEC_ID_WEBVTT, "matroska", Way::Recode, AV_CODEC_ID_ASS},
        {AV_CODEC_ID_DVD_SUBTITLE, "matroska", Way::Copy, AV_CODEC_ID_DVD_SUBTITLE},
        {AV_CODEC_ID_HDMV_PGS_SUBTITLE, "matroska", Way::Copy, AV_CODEC_ID_HDMV_PGS_SUBTITLE},
        {AV_CODEC_ID_WEBVTT, "webm", Way::Copy, AV_CODEC_ID_WEBVTT},
        {AV_CODEC_ID_ASS, "webm", Way::Recode, AV_CODEC_ID_WEBVTT},
        {AV_CODEC_ID_DVB_SUBTITLE, "webm", Way::Drop, AV_CODEC_ID_NONE},
        {AV_CODEC_ID_MOV_TEXT, "mov", Way::Copy, AV_CODEC_ID_MOV_TEXT},
        {AV_CODEC_ID_SUBRIP, "mp4", Way::Recode, AV_CODEC_ID_MOV_TEXT},
        {AV_CODEC_ID_SUBRIP, "3gp", Way::Recode, AV_CODEC_ID_MOV_TEXT},
        {AV_CODEC_ID_DVD_SUBTITLE, "mp4", Way::Drop, AV_CODEC_ID_NONE},
        {AV_CODEC_ID_SUBRIP, "psp", Way::Drop, AV_CODEC_ID_NONE},
        {AV_CODEC_ID_SUBRIP, "avi", Way::Drop, AV_CODEC_ID_NONE},
        {AV_CODEC_ID_ASS, "mpegts", Way::Drop, AV_CODEC_ID_NONE},
    };
    for (const auto& c : cases) {
        const kestrum::SubtitlePlan plan = PlanSubtitle(c.source, c.muxer);
        EXPECT_EQ(plan.way, c.way) << avcodec_get_name(c.source) << " into " << c.muxer;
        // A dropped stream has no output coding, so the codec column of those rows is not
        // compared.
        if (c.way != Way::Drop) {
            EXPECT_EQ(plan.codec, c.codec) << avcodec_get_name(c.source) << " into " << c.muxer;
        }
    }
}

// Every format of the catalogue that holds video, with its first preset: the subtitle streams
// it keeps of the MKV source, each with its language (and its title and marks where the
// container keeps those); the device formats keep none.
TEST_F(SubtitleStreams, EveryVideoFormatKeepsWhatItsContainerHolds)
{
    // Numbers the output files, because several formats share an extension, and shows at the end
    // that the loop did run over the catalogue.
    int formats = 0;
    for (const OutputFormat* format : s_catalogue->Formats()) {
        if (!format->HasVideo())
            continue;
        const std::string name(format->DisplayName());
        SCOPED_TRACE(name);
        ++formats;
        EngineOptions options;
        options.inputPath = Source("source.mkv");
        options.outputPath =
            dir.File("out" + std::to_string(formats)) + std::string(format->Extension());
        // Written by hand to agree with the source made in SetUpTestSuite: 10 pictures a second,
        // 96x64, and a 44100 Hz mono tone. They have to change along with that ffmpeg line.
        const VideoStreamValues video{{10, 1}, 0, {96, 64}};
        const AudioStreamValues audio{44100, 1, 0};
        ApplyPresetToOptions(options, *format->Presets().front(), &video, &audio);
        // PlanSubtitle knows the muxer but not the device, so the rule for device formats has to
        // reach the engine through the options.
        if (!KeepsSubtitles(*format))
            options.subtitles = "none";
        const std::string line = BuildArgumentLine(options);
        const test::EngineEntry::Run run = s_engine->Convert(line);
        // Fatal, so the first format that fails to convert ends the test and the formats after it
        // are not tried.
        ASSERT_EQ(run.result, 0) << line << "\n" << (run.messages.empty() ? "" : run.messages[0]);

        const std::string muxer(format->Muxer());
        std::vector<std::string> expected;
        const bool devices = !KeepsSubtitles(*format);
        if (devices)
            expected = {};
        else if (muxer == "matroska")
            expected = {"subrip", "ass"};
        else if (muxer == "webm")
            expected = {"webvtt", "webvtt"};
        else if (muxer == "mp4" || muxer == "mov")
            expected = {"mov_text", "mov_text"};
        const std::vector<SubtitleStreamInfo> out = ProbeSubtitles(options.outputPath);
        EXPECT_EQ(Codecs(out), expected);
        if (out.size() != 2)
            continue;
        // The outputs keep the source's order: the French SRT first, the German ASS second.
        EXPECT_EQ(out[0].language, "fra");
        // The MOV writer keeps the bibliographic code of German.
        EXPECT_EQ(out[1].language, muxer == "mov" ? "ger" : "deu");
        if (muxer == "matroska" || muxer == "webm") {
            EXPECT_EQ(out[0].title, "Français");
            EXPECT_EQ(out[1].title, "Schilder");
            EXPECT_TRUE(out[0].isDefault);
            EXPECT_TRUE(out[1].forced);
            EXPECT_FALSE(out[1].isDefault);
        }
        // The events as they were (their text re-encoded or not).
        const std::vector<Event> events = Events(options.outputPath, 0);
        ASSERT_GE(events.size(), 2u);
        // Steps over anything that starts in the first 0.1 s and finds the event at 0.2 s. For MP4
        // and MOV just the number of packets is checked, because the filling samples count as
        // packets there.
        const auto first = std::find_if(events.begin(), events.end(),
                                        [](const Event& e) { return e.start > 0.1; });
        if (muxer != "mp4" && muxer != "mov") {  // timed text fills the gaps with empty samples
            ASSERT_NE(first, events.end());
            // 2 ms leaves room for containers that round times to whole milliseconds.
            EXPECT_NEAR(first->start, 0.2, 0.002);
            EXPECT_NEAR(first->duration, 0.6, 0.002);
        }
        // A format that keeps none says so.
        if (expected.empty() && !devices) {
            EXPECT_TRUE(std::any_of(run.statuses.begin(), run.statuses.end(),
                                    [](const std::string& s) {
                                        return s.find("subtitles are not kept") !=
                                               std::string::npos;
                                    }))
                << (run.statuses.empty() ? "no note" : run.statuses[0]);
        }
    }
    // Without a lower bound an empty catalogue, or one whose formats all lack video, would pass
    // without a single conversion.
    EXPECT_GE(formats, 20);
}

// Checks KeepsSubtitles against the display names of all formats, those for sound included: a
// format that is no device must give true even when it has no picture. A new device format fails
// here until a part of its name is added to the list.
TEST(SubtitleRule, TheDeviceFormatsKeepNone)
{
    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
    catalogue.BuildCatalogue({dir.File("none.xml"), {}});
    for (const OutputFormat* format : catalogue.Formats()) {
        const std::string name(format->DisplayName());
        const bool device =
            name.find("iPod") != std::string::npos || name.find("PSP") != std::string::npos ||
            name.find("Mobile Phone") != std::string::npos ||
            name.find("iPhone") != std::string::npos || name.find("PS3") != std::string::npos ||
            name.find("BlackBerry") != std::string::npos ||
            name.find("Apple TV") != std::string::npos;
        EXPECT_EQ(KeepsSubtitles(*format), !device) << name;
    }
}

// Timed text and WebVTT sources: kept as they are in their own containers, turned into the
// container's own kind elsewhere, with their languages and titles.
TEST_F(SubtitleStreams, TextSubtitlesTurnIntoTheContainersKind)
{
    // Each of the two sources goes into each of the three containers, its own included. The output
    // names must differ, since all six files share one folder and vtt.mkv is read again after the
    // loop.
    const struct {
        const char* source;
        const char* options;
        const char* output;
        const char* codec;
        const char* language;
    } cases[] = {
        {"source.mp4", kMkv, "timed.mkv", "ass", "eng"},
        {"source.mp4", kWebm, "timed.webm", "webvtt", "eng"},
        {"source.mp4", kMp4, "timed.mp4", "mov_text", "eng"},
        {"source.webm", kMp4, "vtt.mp4", "mov_text", "ita"},
        {"source.webm", kMkv, "vtt.mkv", "ass", "ita"},
        {"source.webm", kWebm, "vtt.webm", "webvtt", "ita"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.output);
        const std::string out = dir.File(c.output);
        Convert(Source(c.source), c.options, out);
        const std::vector<SubtitleStreamInfo> streams = ProbeSubtitles(out);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0].codec, c.codec);
        EXPECT_EQ(streams[0].language, c.language);
        const std::vector<Event> events = Events(out, 0);
        // The WebM source starts its sound 7 ms early (the Opus delay) and its other streams
        // 7 ms late: the events keep their place beside the sound, the first picture is put on
        // the frame grid.
        const bool second = std::any_of(events.begin(), events.end(), [](const Event& e) {
            return std::abs(e.start - 1.1) < 0.02 && std::abs(e.duration - 0.6) < 0.002;
        });
        // Lists the events as start+duration, such as " 1.100000+0.600000", so that a failure
        // shows what was there instead.
        std::string seen;
        for (const Event& e : events)
            seen += " " + std::to_string(e.start) + "+" + std::to_string(e.duration);
        EXPECT_TRUE(second) << seen;
    }
    // The index is valid because the loop has asserted that each output holds exactly one stream.
    EXPECT_EQ(ProbeSubtitles(dir.File("vtt.mkv"))[0].title, "Italiano");
}

// The range moves the events to its start and cuts them: one that overlaps the start begins at
// 0, shortened; one that overlaps the end is shortened; those outside are gone.
TEST_F(SubtitleStreams, TheRangeShiftsAndCutsTheEvents)
{
    const std::string out = dir.File("range.mkv");
    // The range is 0.5-1.5 s. Of 0.2-0.8 the part 0.5-0.8 is left, giving 0.0+0.3; of 1.1-1.7 the
    // part 1.1-1.5, giving 0.6+0.4.
    Convert(Source("source.mkv"), "-ss 00:00:00.500 -t 00:00:01.000 " + std::string(kMkv), out);
    const std::vector<Event> srt = Events(out, 0);
    ASSERT_EQ(srt.size(), 2u);
    EXPECT_NEAR(srt[0].start, 0.0, 0.002);  // 0.2-0.8
    EXPECT_NEAR(srt[0].duration, 0.3, 0.002);
    EXPECT_NEAR(srt[1].start, 0.6, 0.002);  // 1.1-1.7
    EXPECT_NEAR(srt[1].duration, 0.4, 0.002);
    // The ASS stream by the same sum: 0.3-1.0 leaves 0.5-1.0, giving 0.0+0.5, and 1.4-1.9 leaves
    // 1.4-1.5, giving 0.9+0.1.
    const std::vector<Event> ass = Events(out, 1);
    ASSERT_EQ(ass.size(), 2u);
    EXPECT_NEAR(ass[0].start, 0.0, 0.002);  // 0.3-1.0
    EXPECT_NEAR(ass[0].duration, 0.5, 0.002);
    EXPECT_NEAR(ass[1].start, 0.9, 0.002);  // 1.4-1.9
    EXPECT_NEAR(ass[1].duration, 0.1, 0.002);

    // Recoded into timed text, the same times.
    const std::string mp4 = dir.File("range.mp4");
    Convert(Source("source.mkv"), "-ss 00:00:00.500 -t 00:00:01.000 " + std::string(kMp4), mp4);
    // Stream 1 is the former ASS stream. Dropping everything before 0.85 s removes its first
    // event, which ends at 0.5 s, and the empty sample that fills the gap up to 0.9 s, so timed[0]
    // is the second event.
    std::vector<Event> timed = Events(mp4, 1);
    timed.erase(
        std::remove_if(timed.begin(), timed.end(), [](const Event& e) { return e.start < 0.85; }),
        timed.end());
    ASSERT_FALSE(timed.empty());
    EXPECT_NEAR(timed[0].start, 0.9, 0.002);
    EXPECT_NEAR(timed[0].duration, 0.1, 0.002);
}

// A range that starts past a key frame after an event began: the event that lasts into the
// range is still there (the seek lands early enough for it).
TEST_F(SubtitleStreams, AnEventBegunBeforeTheSeekPointIsKept)
{
    const std::string out = dir.File("late.mkv");
    // The range is 1.5-2.0 s, and with a key frame every half second there is one at 1.5 s itself.
    // Reading from there would miss the packets stored at 1.1 s and 1.4 s, although both events
    // last past 1.5 s. What is left of them is 1.5-1.7 (0.2 s) and 1.5-1.9 (0.4 s); the first
    // event of each stream is over by then.
    Convert(Source("source.mkv"), "-ss 00:00:01.500 -t 00:00:00.500 " + std::string(kMkv), out);
    const std::vector<Event> srt = Events(out, 0);
    ASSERT_EQ(srt.size(), 1u);
    EXPECT_NEAR(srt[0].start, 0.0, 0.002);  // 1.1-1.7
    EXPECT_NEAR(srt[0].duration, 0.2, 0.002);
    const std::vector<Event> ass = Events(out, 1);
    ASSERT_EQ(ass.size(), 1u);
    EXPECT_NEAR(ass[0].duration, 0.4, 0.002);  // 1.4-1.9
}

// "-subtitles" counts the input's subtitle streams from 1, unlike Events, which counts from 0: 2
// is the ASS stream, and 3 is the first number that source.mkv lacks.
TEST_F(SubtitleStreams, TheJobChoosesTheStreamsByNumber)
{
    const std::string none = dir.File("none.mkv");
    Convert(Source("source.mkv"), "-subtitles none " + std::string(kMkv), none);
    EXPECT_TRUE(ProbeSubtitles(none).empty());

    const std::string second = dir.File("second.mkv");
    Convert(Source("source.mkv"), "-subtitles 2 " + std::string(kMkv), second);
    const std::vector<SubtitleStreamInfo> kept = ProbeSubtitles(second);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].codec, "ass");
    EXPECT_EQ(kept[0].language, "deu");

    // A number the input lacks fails, naming the file, and writes nothing.
    const std::string missing = dir.File("missing.mkv");
    // Calls the engine directly, because the fixture's Convert reports any result but 0 as a
    // failure.
    const test::EngineEntry::Run run =
        s_engine->Convert(" encoder -i " + QuotePath(Source("source.mkv")) + " -subtitles 3 " +
                          kMkv + " -y " + QuotePath(missing));
    EXPECT_NE(run.result, 0);
    ASSERT_FALSE(run.messages.empty());
    EXPECT_NE(run.messages[0].find("source.mkv"), std::string::npos) << run.messages[0];
    EXPECT_NE(run.messages[0].find("no subtitle stream 3"), std::string::npos) << run.messages[0];
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
}

// DVD picture subtitles: copied into Matroska with their language and times, left out of an
// MP4 with a note.
TEST_F(SubtitleStreams, PictureSubtitlesGoIntoMatroskaOnly)
{
    const std::string mkv = dir.File("dvd.mkv");
    // No "-t", so the range runs from 0.5 s to the end: the event at 0.2 s lasts into it and
    // begins at 0, the one at 1.1 s moves to 0.6 s and keeps its whole 0.6 s.
    Convert(Source("dvd.mkv"), "-ss 00:00:00.500 " + std::string(kMkv), mkv);
    const std::vector<SubtitleStreamInfo> kept = ProbeSubtitles(mkv);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].codec, "dvd_subtitle");
    EXPECT_EQ(kept[0].language, "spa");
    const std::vector<Event> events = Events(mkv, 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[0].start, 0.0, 0.002);
    EXPECT_NEAR(events[1].start, 0.6, 0.002);
    EXPECT_NEAR(events[1].duration, 0.6, 0.002);

    const std::string mp4 = dir.File("dvd.mp4");
    const test::EngineEntry::Run run = Convert(Source("dvd.mkv"), kMp4, mp4);
    EXPECT_TRUE(ProbeSubtitles(mp4).empty());
    // Compares the whole text, so a change of the engine's wording has to be made here too. The
    // input has one picture subtitle stream, and the note must come exactly once.
    const long notes = std::count(run.statuses.begin(), run.statuses.end(),
                                  "The picture subtitles are not kept: MP4 files cannot hold "
                                  "them (MKV files can).");
    EXPECT_EQ(notes, 1);
}

// Sparse subtitle events (one at the start, one near the end) do not hold the sound and
// picture back in the muxer past a size limit.
TEST_F(SubtitleStreams, TheSizeLimitHoldsBesideSubtitles)
{
    const std::string source = dir.File("noisy.mkv");
    // The 2 s gap between the events is the point: an interleaving muxer holds back packets of the
    // other streams while it waits for the next one of a sparse stream, and what it holds must
    // still count towards the limit.
    const std::string srt = dir.Write("sparse.srt",
                                      "1\n00:00:00,100 --> 00:00:00,500\nStart\n\n"
                                      "2\n00:00:02,500 --> 00:00:02,900\nEnd\n\n");
    // Noise over the test picture keeps the encoder from shrinking it, so that three seconds at
    // the bit rate asked for below would go well past 100000 bytes.
    ASSERT_EQ(test::RunProgram(
                  "ffmpeg", {"-v",   "error",
                             "-f",   "lavfi",
                             "-i",   "testsrc=size=320x240:rate=25:duration=3,noise=alls=80:allf=t",
                             "-f",   "lavfi",
                             "-i",   "sine=sample_rate=48000:duration=3",
                             "-i",   srt,
                             "-map", "0",
                             "-map", "1",
                             "-map", "2",
                             "-c:v", "mpeg4",
                             "-q:v", "2",
                             "-c:a", "aac",
                             "-c:s", "copy",
                             source}),
              0);
    const std::string out = dir.File("limited.mp4");
    Convert(source, "-fs 100000 -f mp4 -vcodec mpeg4 -b 4000000 -acodec aac", out);
    // QFileInfo gives 0 for a file that does not exist, so the check for more than 0 also catches
    // an output that was never written.
    const qint64 size = QFileInfo(QString::fromStdString(out)).size();
    // Cut at a whole packet: a key frame of noise is half the limit, so less may be kept.
    EXPECT_GT(size, 0);
    EXPECT_LE(size, 100000);  // never past the limit
    // The cut file must still list its subtitle stream, recoded from SRT to timed text.
    EXPECT_EQ(Codecs(ProbeSubtitles(out)), std::vector<std::string>{"mov_text"});
}

}  // namespace
}  // namespace pellumar
