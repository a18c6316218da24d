// HDR10 pictures coded again by a 10-bit "Modern" preset keep what they say of their light: the
// colour description, and the mastering display and content light levels that x265 and SVT-AV1
// write only when their parameters carry them, whether the source says them in its coding's
// messages (HEVC SEI, read from the first picture) or beside its stream in the container. The
// output's container says them too. An SDR source, and an 8-bit output, get nothing invented;
// an 8-bit output of an HDR source is tone mapped to BT.709 SDR.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HdrMetadata.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// The display and light levels of the HDR10 fixture, as x265 takes them.
constexpr const char* kMasterDisplay =
    "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)";

// A tiny clip coded by x265 in 10 bits with `parameters` (besides quiet logging) and the
// colour options `colours`, no audio.
std::string X265Clip(const std::string& name, const std::string& parameters,
                     const std::vector<std::string>& colours)
{
    test::ClipSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.seconds = 0.2;
    spec.audioStreams = 0;
    spec.videoCodec = "libx265";
    spec.extra = {"-pix_fmt", "yuv420p10le", "-x265-params", "log-level=error" + parameters};
    spec.extra.insert(spec.extra.end(), colours.begin(), colours.end());
    return test::CachedClip(name, spec);
}

// HDR10: PQ transfer in BT.2020, the display and light levels in the coding's SEI only (the
// container carries none of them).
std::string Hdr10Clip()
{
    return X265Clip("hdr10-64x64.mkv",
                    std::string(":colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc") +
                        ":master-display=" + kMasterDisplay + ":max-cll=1000,400",
                    {});
}

// A clip of real HDR pictures: the test pattern taken by zscale from BT.709 to `transfer`
// ("smpte2084" or "arib-std-b67") in BT.2020, coded by x265 in 10 bits and tagged so.
std::string ZscaleHdrClip(const std::string& name, const std::string& transfer)
{
    return X265Clip(name, "",
                    {"-vf",
                     "zscale=tin=bt709:pin=bt709:min=bt709:rin=limited:t=" + transfer +
                         ":p=bt2020:m=bt2020nc:r=limited:npl=100,format=yuv420p10le",
                     "-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace",
                     "bt2020nc", "-color_range", "tv"});
}

// The mean luma (signalstats YAVG, 8-bit scale) of the first frame of `path` after the
// filters `filters`, as the ffmpeg program renders it; -1 when it cannot.
double FirstFrameLuma(const std::string& path, const std::string& filters)
{
    std::string output;
    const int status = test::RunProgram(
        "ffmpeg",
        {"-nostdin", "-hide_banner", "-loglevel", "error", "-i", path, "-frames:v", "1", "-vf",
         filters + ",signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=-", "-f",
         "null", "-"},
        &output);
    const std::size_t at = output.find("YAVG=");
    if (status != 0 || at == std::string::npos)
        return -1;
    return std::strtod(output.c_str() + at + 5, nullptr);
}

// What ffprobe says of the first video stream, or of its first frame: the section's own
// fields and its side data by type.
struct Light {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::map<std::string, std::string>> sideData;
};

Light ProbeLight(const std::string& path, bool frame)
{
    std::vector<std::string> args = {"-v", "error", "-select_streams", "v:0"};
    if (frame) {
        args.insert(args.end(), {"-show_frames", "-read_intervals", "%+#1", "-show_entries",
                                 "frame=color_primaries,color_transfer,color_space,color_range:"
                                 "frame_side_data_list"});
    } else {
        args.insert(args.end(), {"-show_entries",
                                 "stream=color_primaries,color_transfer,color_space,color_range:"
                                 "stream_side_data_list"});
    }
    args.push_back(path);
    std::string output;
    Light light;
    EXPECT_EQ(test::RunProgram("ffprobe", args, &output), 0) << path;
    std::istringstream lines(output);
    std::string line;
    std::map<std::string, std::string> side;
    bool inSide = false;
    while (std::getline(lines, line)) {
        if (line == "[SIDE_DATA]") {
            inSide = true;
            side.clear();
        } else if (line == "[/SIDE_DATA]") {
            inSide = false;
            light.sideData[side["side_data_type"]] = side;
        } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
            (inSide ? side : light.fields)[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return light;
}

// "34000/50000" or "1000" as a number.
double Number(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const double value = std::atof(text.c_str());
    if (slash == std::string::npos)
        return value;
    const double den = std::atof(text.c_str() + slash + 1);
    return den != 0 ? value / den : NAN;
}

// The fixture's display and light levels, as they say them in `light` (stream or frame). The
// containers and codings keep chromaticities and luminances in units of their own (Matroska
// as decimals, AV1 in 1/65536 and 1/16384), hence the margin.
void ExpectHdr10Light(const Light& light, const std::string& where)
{
    SCOPED_TRACE(where);
    const auto mastering = light.sideData.find("Mastering display metadata");
    ASSERT_NE(mastering, light.sideData.end());
    const std::map<std::string, double> display = {
        {"red_x", 0.68},           {"red_y", 0.32},          {"green_x", 0.265},
        {"green_y", 0.69},         {"blue_x", 0.15},         {"blue_y", 0.06},
        {"white_point_x", 0.3127}, {"white_point_y", 0.329}, {"min_luminance", 0.0001},
        {"max_luminance", 1000.0},
    };
    for (const auto& [key, wanted] : display) {
        const auto field = mastering->second.find(key);
        ASSERT_NE(field, mastering->second.end()) << key;
        EXPECT_NEAR(Number(field->second), wanted, std::max(1e-4, wanted * 1e-5)) << key;
    }
    const auto level = light.sideData.find("Content light level metadata");
    ASSERT_NE(level, light.sideData.end());
    EXPECT_EQ(level->second.at("max_content"), "1000");
    EXPECT_EQ(level->second.at("max_average"), "400");
}

void ExpectColours(const Light& light, const std::string& primaries, const std::string& transfer,
                   const std::string& space)
{
    EXPECT_EQ(light.fields.at("color_primaries"), primaries);
    EXPECT_EQ(light.fields.at("color_transfer"), transfer);
    EXPECT_EQ(light.fields.at("color_space"), space);
    EXPECT_EQ(light.fields.at("color_range"), "tv");
}

void ExpectNoLight(const Light& light, const std::string& where)
{
    EXPECT_EQ(light.sideData.count("Mastering display metadata"), 0u) << where;
    EXPECT_EQ(light.sideData.count("Content light level metadata"), 0u) << where;
}

class HdrConversion : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new test::EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_engine->Loaded());
        m_catalogue.BuildCatalogue({m_dir.File("none.xml"), {}});
    }

    const Preset* FindPreset(std::string_view format, std::string_view name) const
    {
        for (const OutputFormat* f : m_catalogue.Formats()) {
            if (f->DisplayName() != format)
                continue;
            for (const auto& preset : f->Presets()) {
                if (preset->settings().name.str() == name)
                    return preset.get();
            }
        }
        return nullptr;
    }

    // The video values of `input` as the engine reports them (which also leaves what the
    // engine learnt of the file in its cache).
    static VideoStreamValues VideoOf(const std::string& input)
    {
        KestrumMediaInfoBlock block{};
        EXPECT_EQ(s_engine->Info(input, block), 0) << input;
        VideoStreamValues video;
        for (int i = 0; i < block.streamCount; ++i) {
            const KestrumStreamInfo& s = block.streams[i];
            if (s.type == KESTRUM_STREAM_VIDEO) {
                video = VideoStreamValues{{s.value0, s.value1}, s.value2, {s.width, s.height}};
                break;
            }
        }
        test::EngineEntry::FreeInfo(block);
        return video;
    }

    // Converts `input` with `preset` (its bit depth replaced by `bitDepth` when > 0) into
    // `output` in the test's folder; the path written, empty on failure. The video values come
    // from `reported`, so that `input` itself may be one the engine has not seen yet.
    std::string Convert(const std::string& input, const VideoStreamValues& reported,
                        const Preset& preset, const std::string& output, int bitDepth = 0)
    {
        EngineOptions options;
        options.inputPath = input;
        options.outputPath = m_dir.File(output);
        ApplyPresetToOptions(options, preset, &reported, nullptr);
        if (bitDepth > 0)
            options.videoBitDepth = bitDepth;
        const std::string line = BuildArgumentLine(options);
        const test::EngineEntry::Run run = s_engine->Convert(line);
        EXPECT_EQ(run.result, 0) << line << "\n" << (run.messages.empty() ? "" : run.messages[0]);
        return run.result == 0 ? options.outputPath : std::string();
    }

    // A copy of `path` in the test's folder: a file the engine has never opened.
    std::string FreshCopy(const std::string& path, const std::string& name)
    {
        const std::string copy = m_dir.File(name);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromStdString(copy)));
        return copy;
    }

    static test::EngineEntry* s_engine;
    test::TempDir m_dir;
    MediaCatalogue m_catalogue{"Korvane Drennick"};
};

test::EngineEntry* HdrConversion::s_engine = nullptr;

// Every 10-bit "Modern" preset (H.265 in MKV and MP4, AV1 in WebM) keeps the fixture's colour
// description and light, in the coded stream and in the container, both when the conversion
// reads the light from the first picture itself and when an earlier look at the file (the
// program's media information) found it.
TEST_F(HdrConversion, TenBitPresetsKeepTheLight)
{
    const std::string source = Hdr10Clip();
    ASSERT_FALSE(source.empty());
    ExpectNoLight(ProbeLight(source, false), "the fixture's container");
    ExpectHdr10Light(ProbeLight(source, true), "the fixture's first frame");
    const VideoStreamValues video = VideoOf(source);

    const struct {
        const char* format;
        const char* extension;
    } rows[] = {{"MKV - H.265", ".mkv"}, {"MP4 - H.265", ".mp4"}, {"WebM - AV1", ".webm"}};
    int run = 0;
    for (const auto& row : rows) {
        const Preset* preset = FindPreset(row.format, "High Quality 10-bit");
        ASSERT_NE(preset, nullptr) << row.format;
        ASSERT_NE(preset->settings().flags & kTenBit, 0u);
        for (const bool seenBefore : {false, true}) {
            const std::string where =
                std::string(row.format) + (seenBefore ? ", file seen before" : ", new file");
            SCOPED_TRACE(where);
            const std::string input = FreshCopy(source, "in" + std::to_string(run) + ".mkv");
            if (seenBefore)
                VideoOf(input);
            const std::string output =
                Convert(input, video, *preset, "out" + std::to_string(run++) + row.extension);
            ASSERT_FALSE(output.empty());
            const Light stream = ProbeLight(output, false);
            EXPECT_EQ(stream.fields.count("color_primaries"), 1u);
            ExpectColours(stream, "bt2020", "smpte2084", "bt2020nc");
            ExpectHdr10Light(stream, "container");
            const Light frame = ProbeLight(output, true);
            ExpectColours(frame, "bt2020", "smpte2084", "bt2020nc");
            ExpectHdr10Light(frame, "first frame");
        }
    }
}

// VP9 codes the matrix and range but has no place for the display and light levels: a 10-bit
// WebM - VP9 output keeps them in its container alone. Converted on to H.265, that container's
// light reaches x265 as the SEI did.
TEST_F(HdrConversion, Vp9KeepsTheLightInItsContainer)
{
    const std::string source = Hdr10Clip();
    ASSERT_FALSE(source.empty());
    const Preset* vp9 = FindPreset("WebM - VP9", "High Quality");
    const Preset* h265 = FindPreset("MKV - H.265", "High Quality 10-bit");
    ASSERT_NE(vp9, nullptr);
    ASSERT_NE(h265, nullptr);

    const std::string webm = Convert(source, VideoOf(source), *vp9, "vp9.webm", 10);
    ASSERT_FALSE(webm.empty());
    const Light stream = ProbeLight(webm, false);
    ExpectColours(stream, "bt2020", "smpte2084", "bt2020nc");
    ExpectHdr10Light(stream, "VP9 container");

    const std::string mkv = Convert(webm, VideoOf(webm), *h265, "from-vp9.mkv");
    ASSERT_FALSE(mkv.empty());
    const Light frame = ProbeLight(mkv, true);
    ExpectColours(frame, "bt2020", "smpte2084", "bt2020nc");
    ExpectHdr10Light(frame, "H.265 from the VP9 container, first frame");
}

// Nothing is invented: an SDR source and an HLG source without light levels get none in a
// 10-bit output, and an HDR10 source coded in 8 bits is tone mapped to BT.709 and says nothing
// of the light it no longer has.
TEST_F(HdrConversion, NoLightWhereTheSourceOrOutputHasNone)
{
    const struct {
        std::string source;
        const char* format;
        const char* preset;
        const char* extension;
        const char* primaries;
        const char* transfer;
        const char* space;
    } rows[] = {
        {X265Clip("sdr-bt709-10bit-64x64.mkv", "",
                  {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"}),
         "MKV - H.265", "High Quality 10-bit", ".mkv", "bt709", "bt709", "bt709"},
        {X265Clip("hlg-64x64.mkv", "",
                  {"-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace",
                   "bt2020nc"}),
         "WebM - AV1", "High Quality 10-bit", ".webm", "bt2020", "arib-std-b67", "bt2020nc"},
        {Hdr10Clip(), "MP4 - H.265", "High Quality", ".mp4", "bt709", "bt709", "bt709"},
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source + " -> " + row.format + " / " + row.preset);
        ASSERT_FALSE(row.source.empty());
        const Preset* preset = FindPreset(row.format, row.preset);
        ASSERT_NE(preset, nullptr);
        const std::string output = Convert(row.source, VideoOf(row.source), *preset,
                                           "out" + std::to_string(run++) + row.extension);
        ASSERT_FALSE(output.empty());
        const Light stream = ProbeLight(output, false);
        EXPECT_EQ(stream.fields.at("color_primaries"), row.primaries);
        EXPECT_EQ(stream.fields.at("color_transfer"), row.transfer);
        EXPECT_EQ(stream.fields.at("color_space"), row.space);
        ExpectNoLight(stream, "container");
        ExpectNoLight(ProbeLight(output, true), "first frame");
    }
}

// The parameter strings: x265's integer units, SVT-AV1's decimals, both from one rounding; a
// display that lacks a part or holds values out of range is left out rather than passed on.
// An HDR source (PQ or HLG) coded in 8 bits is tone mapped to BT.709 SDR: its first frame is as
// bright as the ffmpeg program's own zscale and Hable rendering of the source (the signal left
// as it is comes out several levels brighter and grey), and it is tagged BT.709. An SDR source
// coded in 8 bits keeps its pictures and colour description.
TEST_F(HdrConversion, EightBitOutputsOfHdrAreToneMapped)
{
    const std::string toneMap =
        "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
        "tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,"
        "format=yuv420p";
    const struct {
        std::string source;
        const char* format;
        const char* preset;
        const char* extension;
        std::string reference;  // the ffmpeg program's rendering of the source
        const char* primaries;
        const char* transfer;
        const char* space;
    } rows[] = {
        {ZscaleHdrClip("pq-zscale-64x64.mkv", "smpte2084"), "MP4 - H.265", "High Quality", ".mp4",
         toneMap, "bt709", "bt709", "bt709"},
        {ZscaleHdrClip("hlg-zscale-64x64.mkv", "arib-std-b67"), "WebM - VP9", "High Quality",
         ".webm", toneMap, "bt709", "bt709", "bt709"},
        {X265Clip("sdr-bt709-10bit-64x64.mkv", "",
                  {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"}),
         "MP4 - H.265", "High Quality", ".mp4", "format=yuv420p", "bt709", "bt709", "bt709"},
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source + " -> " + row.format + " / " + row.preset);
        ASSERT_FALSE(row.source.empty());
        const Preset* preset = FindPreset(row.format, row.preset);
        ASSERT_NE(preset, nullptr);
        const std::string output = Convert(row.source, VideoOf(row.source), *preset,
                                           "tone" + std::to_string(run++) + row.extension);
        ASSERT_FALSE(output.empty());
        const Light stream = ProbeLight(output, false);
        ExpectColours(stream, row.primaries, row.transfer, row.space);
        ExpectNoLight(stream, "container");
        ExpectNoLight(ProbeLight(output, true), "first frame");
        const double expected = FirstFrameLuma(row.source, row.reference);
        const double untouched = FirstFrameLuma(row.source, "format=yuv420p");
        const double luma = FirstFrameLuma(output, "format=yuv420p");
        ASSERT_GT(expected, 0);
        ASSERT_GT(luma, 0);
        EXPECT_NEAR(luma, expected, 2.0) << "the signal untouched has " << untouched;
    }
}

TEST(HdrEncoderOptions, ParameterText)
{
    AVMasteringDisplayMetadata display{};
    display.display_primaries[0][0] = {34000, 50000};  // red
    display.display_primaries[0][1] = {16000, 50000};
    display.display_primaries[1][0] = {13250, 50000};  // green
    display.display_primaries[1][1] = {34500, 50000};
    display.display_primaries[2][0] = {7500, 50000};  // blue
    display.display_primaries[2][1] = {3000, 50000};
    display.white_point[0] = {15635, 50000};
    display.white_point[1] = {16450, 50000};
    display.max_luminance = {10000000, 10000};
    display.min_luminance = {1, 10000};
    display.has_primaries = 1;
    display.has_luminance = 1;
    EXPECT_EQ(kestrum::X265MasterDisplay(display), kMasterDisplay);
    EXPECT_EQ(kestrum::SvtAv1MasteringDisplay(display),
              "G(0.26500,0.69000)B(0.15000,0.06000)R(0.68000,0.32000)WP(0.31270,0.32900)"
              "L(1000.0000,0.0001)");
    // Matroska's decimals come back as other fractions of the same values.
    AVMasteringDisplayMetadata decimal = display;
    decimal.display_primaries[1][0] = {53, 200};
    decimal.max_luminance = {1000, 1};
    EXPECT_EQ(kestrum::X265MasterDisplay(decimal), kMasterDisplay);

    const auto broken = [&display](auto change) {
        AVMasteringDisplayMetadata copy = display;
        change(copy);
        return kestrum::X265MasterDisplay(copy) + kestrum::SvtAv1MasteringDisplay(copy);
    };
    EXPECT_EQ(broken([](auto& d) { d.has_luminance = 0; }), "");
    EXPECT_EQ(broken([](auto& d) { d.has_primaries = 0; }), "");
    EXPECT_EQ(broken([](auto& d) { d.white_point[0] = {1, 0}; }), "");
    EXPECT_EQ(broken([](auto& d) { d.display_primaries[0][0] = {-1, 50000}; }), "");
    EXPECT_EQ(broken([](auto& d) { d.display_primaries[2][1] = {50001, 50000}; }), "");
    EXPECT_EQ(broken([](auto& d) { d.max_luminance = {INT32_MAX, 1}; }), "");

    EXPECT_EQ(kestrum::ContentLightText({1000, 400}), "1000,400");
    EXPECT_EQ(kestrum::ContentLightText({0, 0}), "");

    // The parameters join the tuning's own string, or make one; other encoders get none.
    kestrum::HdrMetadata metadata;
    metadata.mastering = display;
    metadata.lightLevel = AVContentLightMetadata{1000, 400};
    std::vector<std::pair<std::string, std::string>> x265 = {{"crf", "22"},
                                                             {"x265-params", "log-level=error"}};
    kestrum::AddHdrEncoderOptions("libx265", metadata, x265);
    ASSERT_EQ(x265.size(), 2u);
    EXPECT_EQ(x265[1].second, std::string("log-level=error:master-display=") + kMasterDisplay +
                                  ":max-cll=1000,400");
    std::vector<std::pair<std::string, std::string>> svt = {{"crf", "28"}};
    kestrum::AddHdrEncoderOptions("libsvtav1", metadata, svt);
    ASSERT_EQ(svt.size(), 2u);
    EXPECT_EQ(svt[1].first, "svtav1-params");
    EXPECT_EQ(svt[1].second.rfind("mastering-display=G(0.26500,", 0), 0u) << svt[1].second;
    EXPECT_NE(svt[1].second.find(":content-light=1000,400"), std::string::npos);
    std::vector<std::pair<std::string, std::string>> vp9;
    kestrum::AddHdrEncoderOptions("libvpx-vp9", metadata, vp9);
    EXPECT_TRUE(vp9.empty());
}

// What a decoded frame's side data says, as a broken or crafted file may give it: only whole
// payloads of numbers count. What a stream carries already is not replaced or doubled.
TEST(HdrSideData, AsTheSourceGivesIt)
{
    AVMasteringDisplayMetadata good{};
    for (auto& primary : good.display_primaries)
        primary[0] = primary[1] = {1, 3};
    good.white_point[0] = good.white_point[1] = {1, 3};
    good.max_luminance = {1000, 1};
    good.min_luminance = {1, 1000};
    good.has_primaries = good.has_luminance = 1;
    AVMasteringDisplayMetadata zeroDenominator = good;
    zeroDenominator.white_point[1] = {1, 0};
    AVMasteringDisplayMetadata negative = good;
    negative.min_luminance = {-1, 1000};
    AVMasteringDisplayMetadata nothingSet = good;
    nothingSet.has_primaries = nothingSet.has_luminance = 0;

    const struct {
        const char* what;
        const AVMasteringDisplayMetadata* display;
        std::size_t displaySize;
        AVContentLightMetadata light;
        std::size_t lightSize;
        bool displayKept;
        bool lightKept;
    } rows[] = {
        {"whole", &good, sizeof good, {1000, 400}, sizeof(AVContentLightMetadata), true, true},
        {"cut short", &good, sizeof good - 1, {1000, 400}, 4, false, false},
        {"zero denominator", &zeroDenominator, sizeof good, {0, 0}, 8, false, false},
        {"negative", &negative, sizeof good, {0, 400}, 8, false, true},
        {"nothing set", &nothingSet, sizeof good, {1000, 0}, 8, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AVFrame* frame = av_frame_alloc();
        ASSERT_NE(frame, nullptr);
        AVFrameSideData* display = av_frame_new_side_data(
            frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA, row.displaySize);
        AVFrameSideData* light =
            av_frame_new_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL, row.lightSize);
        ASSERT_TRUE(display != nullptr && light != nullptr);
        std::memcpy(display->data, row.display, row.displaySize);
        std::memcpy(light->data, &row.light, std::min(row.lightSize, sizeof row.light));
        const kestrum::HdrMetadata metadata = kestrum::HdrMetadataOfFrame(frame);
        av_frame_free(&frame);
        EXPECT_EQ(metadata.mastering.has_value(), row.displayKept);
        EXPECT_EQ(metadata.lightLevel.has_value(), row.lightKept);
        if (metadata.lightLevel) {
            EXPECT_EQ(metadata.lightLevel->MaxCLL, row.light.MaxCLL);
            EXPECT_EQ(metadata.lightLevel->MaxFALL, row.light.MaxFALL);
        }
    }

    AVFormatContext* context = avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    AVStream* stream = avformat_new_stream(context, nullptr);
    ASSERT_NE(stream, nullptr);
    kestrum::HdrMetadata first;
    first.lightLevel = AVContentLightMetadata{1000, 400};
    ASSERT_TRUE(kestrum::AddHdrMetadata(stream, first));
    kestrum::HdrMetadata second;
    second.mastering = good;
    second.lightLevel = AVContentLightMetadata{4000, 1000};
    ASSERT_TRUE(kestrum::AddHdrMetadata(stream, second));
    EXPECT_EQ(stream->nb_side_data, 2);
    const kestrum::HdrMetadata carried = kestrum::HdrMetadataOfStream(stream);
    ASSERT_TRUE(carried.mastering && carried.lightLevel);
    EXPECT_EQ(carried.lightLevel->MaxCLL, 1000u);
    EXPECT_EQ(carried.mastering->max_luminance.num, 1000);
    avformat_free_context(context);
}

}  // namespace
}  // namespace pellumar
