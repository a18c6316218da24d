// The filters between a stream's decoder and its encoder, built from the job's options, the
// source's facts and what the chosen encoder takes: the range first, the turn, the crop before
// the scale, sizes the pixel format can hold, the palette only for GIF, and the audio always
// brought to the encoder's rate, sample format and layout. Each chain is also set up in a real
// filter graph fed as the source would feed it, which must hand the encoder exactly its target.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavutil/mem.h>
}

#include "EncoderChoice.h"
#include "FfmpegHandles.h"
#include "FilterChain.h"
#include "JobFixture.h"
#include "JobOptions.h"

namespace kestrum {
namespace {

constexpr const char* kPalette =
    "format=rgb24,split[colours][picture];[colours]palettegen=stats_mode=single:"
    "reserve_transparent=0[palette];[picture][palette]paletteuse=new=1";

using test::Job;
using test::Muxer;

// Sets up `chain` between a source filter made with `arguments` and a sink; the sink then
// knows what the chain delivers. Empty when it worked, else why not.
std::string Configure(FilterGraph& graph, const char* source, const char* sink,
                      const std::string& arguments, const std::string& chain, AVFilterContext*& out)
{
    graph.reset(avfilter_graph_alloc());
    AVFilterContext* in = nullptr;
    if (avfilter_graph_create_filter(&in, avfilter_get_by_name(source), "in", arguments.c_str(),
                                     nullptr, graph.get()) < 0 ||
        avfilter_graph_create_filter(&out, avfilter_get_by_name(sink), "out", nullptr, nullptr,
                                     graph.get()) < 0)
        return "no source or sink";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = in;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = out;
    int result = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (result >= 0)
        result = avfilter_graph_config(graph.get(), nullptr);
    return result < 0 ? "the graph refuses \"" + chain + "\"" : std::string();
}

// ---- Video -----------------------------------------------------------------------------------

struct VideoRow {
    const char* name;
    const char* options;
    const char* muxer;
    const char* chain;
    // The source: 320x240 4:2:0 at 25 frames a second, shown as stored, unless the row says.
    const char* turn = "";
    bool swapsSides = false;
    AVRational rate{25, 1};
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVRational targetRate{25, 1};  // the encoder's rate, which the frames are picked for
};

// The tone-mapping steps of a PQ source taken to BT.709, up to the range.
#define KESTRUM_PQ_TO_SDR                                                                  \
    "zscale=tin=smpte2084:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:" \
    "desat=0,zscale=t=bt709:m=bt709:r="

void PrintTo(const VideoRow& row, std::ostream* out)
{
    *out << row.name;
}

const VideoRow kVideoRows[] = {
    {"WholeStream", "", "avi", "scale=w=320:h=240:flags=bicubic,format=yuv420p"},
    // The range is cut before anything else, so that it counts in the source's frames; the
    // margins are taken off the shown picture, after the turn and before the scale.
    {"RangeThenTurnThenCropThenScale", "-ss 00:00:01.500 -t 00:00:02.000 -croptop 20", "avi",
     "trim=start=1.500:duration=2.000,setpts=PTS-round(1.500/TB),transpose=dir=clock,"
     "crop=w=iw-0:h=ih-20:x=0:y=20,scale=w=240:h=300:flags=bicubic,format=yuv420p",
     "transpose=dir=clock", true},
    {"StartOnly", "-ss 00:00:01.500", "avi",
     "trim=start=1.500,setpts=PTS-round(1.500/TB),scale=w=320:h=240:flags=bicubic,"
     "format=yuv420p"},
    {"LengthOnly", "-t 00:00:02.000", "avi",
     "trim=duration=2.000,scale=w=320:h=240:flags=bicubic,"
     "format=yuv420p"},
    {"CropBeforeScale", "-cropleft 10 -cropright 6 -croptop 4 -s 160x120", "avi",
     "crop=w=iw-16:h=ih-4:x=10:y=4,scale=w=160:h=120:flags=bicubic,format=yuv420p"},
    {"CropAloneSetsTheSize", "-cropleft 10 -cropright 6 -croptop 4", "avi",
     "crop=w=iw-16:h=ih-4:x=10:y=4,scale=w=304:h=236:flags=bicubic,format=yuv420p"},
    // 4:2:0 halves the colour both ways: odd sides are rounded up to even ones.
    {"OddSizeEvenFor420", "-s 161x121", "avi", "scale=w=162:h=122:flags=bicubic,format=yuv420p"},
    {"OddCropEvenFor420", "-cropleft 1 -croptop 1", "avi",
     "crop=w=iw-1:h=ih-1:x=1:y=1,scale=w=320:h=240:flags=bicubic,format=yuv420p"},
    // 4:2:2 halves it across only; RGB not at all.
    {"OddHeightKeptFor422", "-vcodec libx264 -pix_fmt yuv422p -s 161x121", "matroska",
     "scale=w=162:h=121:flags=bicubic,format=yuv422p"},
    {"OddSizeKeptForRgb", "-s 161x121", "image2", "scale=w=161:h=121:flags=bicubic,format=rgb24"},
    // GIF: a palette of the frame's own colours, at any size.
    {"GifGetsPalette", "-s 161x121", "gif",
     "scale=w=161:h=121:flags=bicubic,"
     "format=rgb24,split[colours][picture];[colours]palettegen=stats_mode=single:"
     "reserve_transparent=0[palette];[picture][palette]paletteuse=new=1"},
    {"GifCodecInAnotherContainer", "-vcodec gif", "avi",
     "scale=w=320:h=240:flags=bicubic,"
     "format=rgb24,split[colours][picture];[colours]palettegen=stats_mode=single:"
     "reserve_transparent=0[palette];[picture][palette]paletteuse=new=1"},
    // The rate is the job's, else the source's, as near as the encoder can code it.
    {"SourceRate",
     "",
     "avi",
     "scale=w=320:h=240:flags=bicubic,format=yuv420p",
     "",
     false,
     {30000, 1001},
     AVCOL_TRC_UNSPECIFIED,
     {30000, 1001}},
    {"MpegStandardRate",
     "-vcodec mpeg2video -r 15",
     "mpeg",
     "scale=w=320:h=240:flags=bicubic,format=yuv420p",
     "",
     false,
     {25, 1},
     AVCOL_TRC_UNSPECIFIED,
     {24000, 1001}},
    {"JpegFullRange", "-vcodec mjpeg", "avi", "scale=w=320:h=240:flags=bicubic,format=yuvj420p"},
    // An HDR source in fewer than 10 bits is tone mapped after the scale, in the range of the
    // target's format; in 10 bits it is kept as it is.
    {"PqToEightBitIsToneMapped",
     "",
     "avi",
     "scale=w=320:h=240:flags=bicubic," KESTRUM_PQ_TO_SDR "limited,format=yuv420p",
     "",
     false,
     {25, 1},
     AVCOL_TRC_SMPTE2084},
    {"PqToJpegIsToneMappedInFullRange",
     "-vcodec mjpeg",
     "avi",
     "scale=w=320:h=240:flags=bicubic," KESTRUM_PQ_TO_SDR "full,format=yuvj420p",
     "",
     false,
     {25, 1},
     AVCOL_TRC_SMPTE2084},
    {"PqToGifIsToneMappedBeforeThePalette",
     "",
     "gif",
     "scale=w=320:h=240:flags=bicubic," KESTRUM_PQ_TO_SDR "full,format=rgb24,"
     "split[colours][picture];[colours]palettegen=stats_mode=single:reserve_transparent=0"
     "[palette];[picture][palette]paletteuse=new=1",
     "",
     false,
     {25, 1},
     AVCOL_TRC_SMPTE2084},
    {"HlgToTenBitIsKept",
     "-vcodec libx265 -pix_fmt yuv420p10le",
     "matroska",
     "scale=w=320:h=240:flags=bicubic,format=yuv420p10le",
     "",
     false,
     {25, 1},
     AVCOL_TRC_ARIB_STD_B67},
};

class VideoChainRow : public testing::TestWithParam<VideoRow> {
protected:
    void SetUp() override
    {
        const VideoRow& row = GetParam();
        source.width = 320;
        source.height = 240;
        source.pixelFormat = AV_PIX_FMT_YUV420P;
        source.rate = row.rate;
        source.rotation.filters = row.turn;
        source.rotation.swapsSides = row.swapsSides;
        source.colorTransfer = row.transfer;
        job = Job(row.options);
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(ChooseVideoTarget(job, Muxer(row.muxer), source, target, notes, error))
            << error;
    }

    VideoSource source;
    JobOptions job;
    VideoTarget target;
};

TEST_P(VideoChainRow, BuildsTheChain)
{
    const FilterChain chain = VideoChain(job, source, target);
    EXPECT_EQ(ChainText(chain), GetParam().chain);
    const bool palette = !chain.empty() && chain.back() == kPalette;
    EXPECT_EQ(palette, target.gif);
}

TEST_P(VideoChainRow, DeliversTheTarget)
{
    const std::string chain = ChainText(VideoChain(job, source, target));
    char arguments[256];
    std::snprintf(arguments, sizeof arguments,
                  "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", source.width,
                  source.height, source.pixelFormat, source.rate.num);
    FilterGraph graph;
    AVFilterContext* sink = nullptr;
    ASSERT_EQ(Configure(graph, "buffer", "buffersink", arguments, chain, sink), "");
    EXPECT_EQ(av_buffersink_get_w(sink), target.width);
    EXPECT_EQ(av_buffersink_get_h(sink), target.height);
    EXPECT_EQ(av_buffersink_get_format(sink), target.pixelFormat);
    EXPECT_EQ(av_cmp_q(target.rate, GetParam().targetRate), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, VideoChainRow, testing::ValuesIn(kVideoRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Audio -----------------------------------------------------------------------------------

struct AudioRow {
    const char* name;
    const char* options;
    const char* muxer;
    bool startsLate;
    const char* chain;
};

void PrintTo(const AudioRow& row, std::ostream* out)
{
    *out << row.name;
}

// The source: 44100 Hz stereo in planar floats, as AAC decodes.
const AudioRow kAudioRows[] = {
    // Rate, format and layout are set even when the source has them.
    {"SourceAsItIs", "-acodec aac", "mp4", false,
     "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo"},
    {"RangeFirst", "-ss 00:00:01.000 -t 00:00:02.000 -acodec aac", "mp4", false,
     "atrim=start=1.000:end=3.000,asetpts=PTS-STARTPTS,aresample=44100,"
     "aformat=sample_fmts=fltp:channel_layouts=stereo"},
    // A replacement track put on later gets silence before it, unless a range is cut.
    {"LateStartPadded", "-acodec aac", "mp4", true,
     "aresample=async=1:first_pts=0,aresample=44100,"
     "aformat=sample_fmts=fltp:channel_layouts=stereo"},
    {"LateStartWithRange", "-ss 00:00:01.000 -acodec aac", "mp4", true,
     "atrim=start=1.000,asetpts=PTS-STARTPTS,aresample=44100,"
     "aformat=sample_fmts=fltp:channel_layouts=stereo"},
    {"AskedRateAndChannels", "-acodec mp2 -ar 22050 -ac 1", "mp2", false,
     "aresample=22050,aformat=sample_fmts=s16:channel_layouts=mono"},
    {"FlashRate", "-acodec libmp3lame -ar 48000", "flv", false,
     "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo"},
    {"ChannelsTheEncoderTakes", "-acodec ac3 -ac 8", "ac3", false,
     "aresample=44100,aformat=sample_fmts=fltp:channel_layouts=5.1(side)"},
    {"AmrNarrowBand", "-acodec libamr_nb", "3gp", false,
     "aresample=8000,aformat=sample_fmts=s16:channel_layouts=mono"},
    {"AmrWideBand", "-acodec libamr_wb -ar 44100", "3gp", false,
     "aresample=16000,aformat=sample_fmts=s16:channel_layouts=mono"},
};

class AudioChainRow : public testing::TestWithParam<AudioRow> {
protected:
    void SetUp() override
    {
        job = Job(GetParam().options);
        const AudioSource source{44100, 2, AV_SAMPLE_FMT_FLTP};
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(ChooseAudioTarget(job, Muxer(GetParam().muxer), source, target, notes, error))
            << error;
    }

    JobOptions job;
    AudioTarget target;
};

TEST_P(AudioChainRow, BuildsTheChain)
{
    EXPECT_EQ(ChainText(AudioChain(job, GetParam().startsLate, target)), GetParam().chain);
}

TEST_P(AudioChainRow, DeliversTheTarget)
{
    const std::string chain = ChainText(AudioChain(job, GetParam().startsLate, target));
    FilterGraph graph;
    AVFilterContext* sink = nullptr;
    ASSERT_EQ(Configure(graph, "abuffer", "abuffersink",
                        "time_base=1/44100:sample_rate=44100:sample_fmt=fltp:channel_layout=stereo",
                        chain, sink),
              "");
    EXPECT_EQ(av_buffersink_get_sample_rate(sink), target.sampleRate);
    EXPECT_EQ(av_buffersink_get_format(sink), target.sampleFormat);
    EXPECT_EQ(av_buffersink_get_channels(sink), target.channels);
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioChainRow, testing::ValuesIn(kAudioRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrum
