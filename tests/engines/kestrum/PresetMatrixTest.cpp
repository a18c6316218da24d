// Every built-in preset of the catalogue converts real clips of several shapes through the
// engine's entry, and ffprobe finds in each output what the preset's settings say. The video
// presets of the "Modern" category (x265, SVT-AV1 and VP9, slow encoders) run on the small
// clip shapes only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

struct Source {
    const char* name;
    test::ClipSpec spec;
};

// The clip shapes: sizes, frame rates, mono/stereo/5.1, audio only, video only, two audio
// streams.
const std::vector<Source>& Sources()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> list;
        test::ClipSpec ntsc;
        ntsc.width = 640;
        ntsc.height = 480;
        ntsc.rate = "30000/1001";
        ntsc.sampleRate = 48000;
        list.push_back({"ntsc-stereo.mp4", ntsc});
        test::ClipSpec pal;
        pal.width = 352;
        pal.height = 288;
        pal.rate = "25";
        pal.sampleRate = 22050;
        pal.channels = 1;
        list.push_back({"pal-mono.mkv", pal});
        test::ClipSpec hd;
        hd.width = 1280;
        hd.height = 720;
        hd.rate = "24";
        hd.channels = 6;
        hd.sampleRate = 48000;
        hd.seconds = 1.5;
        list.push_back({"hd-surround.mkv", hd});
        test::ClipSpec audio;
        audio.video = false;
        list.push_back({"audio-only.m4a", audio});
        test::ClipSpec video;
        video.audioStreams = 0;
        video.width = 176;
        video.height = 144;
        video.rate = "15";
        list.push_back({"video-only.mp4", video});
        test::ClipSpec twoAudio;
        twoAudio.audioStreams = 2;
        twoAudio.rate = "50";
        list.push_back({"two-audio.mkv", twoAudio});
        // The small shapes for the slow encoders: a second or less, with a colour description.
        const std::vector<std::string> bt709 = {"-color_primaries", "bt709", "-color_trc", "bt709",
                                                "-colorspace",      "bt709"};
        test::ClipSpec tiny;
        tiny.width = 160;
        tiny.height = 120;
        tiny.seconds = 1.0;
        tiny.extra = bt709;
        list.push_back({"tiny-stereo.mkv", tiny});
        test::ClipSpec tinySurround;
        tinySurround.width = 176;
        tinySurround.height = 144;
        tinySurround.rate = "30000/1001";
        tinySurround.seconds = 0.8;
        tinySurround.channels = 6;
        tinySurround.sampleRate = 48000;
        tinySurround.extra = bt709;
        list.push_back({"tiny-surround.mkv", tinySurround});
        return list;
    }();
    return sources;
}

// The name ffprobe gives each encoder's output.
std::string ProbedCodec(std::string_view encoder, bool gif)
{
    static const std::map<std::string_view, std::string> names = {
        {"libfaac", "aac"},      {"libmp3lame", "mp3"},   {"libx264", "h264"},
        {"libxvid", "mpeg4"},    {"flv", "flv1"},         {"vorbis", "vorbis"},
        {"libamr_nb", "amr_nb"}, {"libamr_wb", "amr_wb"}, {"libx265", "hevc"},
        {"libsvtav1", "av1"},    {"libvpx-vp9", "vp9"},   {"libopus", "opus"},
    };
    if (gif && encoder.empty())
        return "gif";
    const auto it = names.find(encoder);
    return it != names.end() ? it->second : std::string(encoder);
}

// ffprobe's demuxer name for each muxer of the catalogue.
std::string ProbedContainer(std::string_view muxer)
{
    static const std::map<std::string_view, std::string> names = {
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"psp", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"3gp", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"3g2", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"vob", "mpeg"},
        {"wma", "asf"},
        {"mp2", "mp3"},
        {"ipod", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"matroska", "matroska,webm"},
        {"webm", "matroska,webm"},
        {"opus", "ogg"},
    };
    const auto it = names.find(muxer);
    return it != names.end() ? it->second : std::string(muxer);
}

double Rate(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::atof(text.c_str());
    const double den = std::atof(text.c_str() + slash + 1);
    return den != 0 ? std::atof(text.c_str()) / den : 0;
}

// The top-level boxes of an MP4-family file, in file order ("ftyp", "moov", "mdat", ...).
std::vector<std::string> TopLevelBoxes(const std::string& path)
{
    std::vector<std::string> boxes;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray bytes = file.readAll();
    qint64 at = 0;
    while (at + 8 <= bytes.size()) {
        const auto byte = [&](qint64 i) { return static_cast<std::uint8_t>(bytes[i]); };
        std::uint64_t size = (std::uint64_t{byte(at)} << 24) | (std::uint64_t{byte(at + 1)} << 16) |
                             (std::uint64_t{byte(at + 2)} << 8) | byte(at + 3);
        boxes.push_back(bytes.mid(at + 4, 4).toStdString());
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = (size << 8) | byte(at + 8 + i);
        }
        if (size < 8)
            break;
        at += static_cast<qint64>(size);
    }
    return boxes;
}

struct Case {
    int preset;  // position among all built-in presets, in catalogue order
    int source;
};

// The presets' positions: the 66 described ones first, then the "Modern" ones.
constexpr int kDescribedPresets = 66;
constexpr int kAllPresets = 66 + 31;
constexpr int kOriginalSources = 6;  // the described presets' shapes

class PresetMatrix : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { s_engine = new test::EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    static test::EngineEntry* s_engine;
};

test::EngineEntry* PresetMatrix::s_engine = nullptr;

TEST_P(PresetMatrix, OutputProbesAsTheSettingsSay)
{
    ASSERT_TRUE(s_engine->Loaded());
    const Source& source = Sources()[static_cast<std::size_t>(GetParam().source)];
    const std::string input = test::CachedClip(source.name, source.spec);
    ASSERT_FALSE(input.empty()) << "cannot make " << source.name;

    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
    catalogue.BuildCatalogue({dir.File("none.xml"), {}});
    std::vector<const Preset*> presets;
    for (const OutputFormat* format : catalogue.Formats()) {
        for (const auto& preset : format->Presets())
            presets.push_back(preset.get());
    }
    ASSERT_EQ(presets.size(), static_cast<std::size_t>(kAllPresets));
    const Preset& preset = *presets[static_cast<std::size_t>(GetParam().preset)];
    const OutputFormat& format = preset.format();
    SCOPED_TRACE(std::string(format.DisplayName()) + " / " + preset.settings().name.str() + " / " +
                 source.name);

    // The source's streams as the engine reports them.
    KestrumMediaInfoBlock block{};
    ASSERT_EQ(s_engine->Info(input, block), 0);
    std::optional<VideoStreamValues> video;
    std::optional<AudioStreamValues> audio;
    for (int i = 0; i < block.streamCount; ++i) {
        const KestrumStreamInfo& s = block.streams[i];
        if (s.type == KESTRUM_STREAM_VIDEO && !video)
            video = VideoStreamValues{{s.value0, s.value1}, s.value2, {s.width, s.height}};
        if (s.type == KESTRUM_STREAM_AUDIO && !audio)
            audio = AudioStreamValues{s.value0, s.value1, s.value2};
    }
    test::EngineEntry::FreeInfo(block);

    EngineOptions options;
    options.inputPath = input;
    options.outputPath = dir.File("out" + std::string(format.Extension()));
    ApplyPresetToOptions(options, preset, video ? &*video : nullptr, audio ? &*audio : nullptr);
    const std::string line = BuildArgumentLine(options);
    const test::EngineEntry::Run run = s_engine->Convert(line);
    EXPECT_EQ(run.started, 1);
    EXPECT_EQ(run.ended, 1);
    const bool expectVideo = format.HasVideo() && video && !options.videoDisabled;
    const bool expectAudio = format.HasAudio() && audio && !options.audioDisabled;
    if (!expectVideo && !expectAudio) {
        // Nothing of the source fits the format: a clear failure, and no file.
        EXPECT_NE(run.result, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_NE(run.messages[0].find("has no stream"), std::string::npos) << run.messages[0];
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(options.outputPath)));
        EXPECT_EQ(
            QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files | QDir::Hidden).size(),
            0);
        return;
    }
    ASSERT_EQ(run.result, 0) << line << "\n" << (run.messages.empty() ? "" : run.messages[0]);

    const test::ProbedFile out = test::Probe(options.outputPath);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.format, ProbedContainer(format.Muxer())) << line;
    const double seconds = source.spec.seconds;
    if (format.Muxer() == "swf" && !expectVideo) {
        // SWF files carry no duration, and without video there are no frames to count.
    } else if (format.Muxer() == "swf") {
        // SWF files carry no duration: count the frames instead.
        const double rate =
            static_cast<double>(options.frameRateNum > 0 ? options.frameRateNum
                                                         : video->frameRate.num) /
            (options.frameRateDen > 0 ? options.frameRateDen : video->frameRate.den);
        EXPECT_NEAR(test::CountVideoFrames(options.outputPath), seconds * rate, 2);
    } else {
        // Raw AMR carries no index; readers estimate its length from the first frames. A rate
        // lowered to a third or less ends up to two of its frames late, as with the ffmpeg
        // program (0.2 s at 10 frames a second).
        EXPECT_NEAR(out.duration, seconds, format.Muxer() == "amr" ? 0.3 : 0.25) << line;
    }
    EXPECT_EQ(out.Count("video"), expectVideo ? 1 : 0) << line;
    EXPECT_EQ(out.Count("audio"), expectAudio ? 1 : 0) << line;

    if (const test::ProbedStream* v = out.First("video"); v != nullptr && expectVideo) {
        const bool gif = format.Muxer() == "gif";
        EXPECT_EQ(v->codec, ProbedCodec(options.videoCodec, gif));
        const int width = options.width > 0 ? options.width : video->size.width;
        const int height = options.height > 0 ? options.height : video->size.height;
        if (v->codec == "h263" || v->codec == "h261") {
            // These code a few sizes only: the nearest one stands in.
            EXPECT_TRUE(
                (v->width == 176 && v->height == 144) || (v->width == 352 && v->height == 288) ||
                (v->width == 128 && v->height == 96) || (v->width == 704 && v->height == 576))
                << v->width << "x" << v->height;
        } else if (options.fitInside) {
            // A bound: the picture fits inside it in its own orientation, never enlarged.
            EXPECT_LE(std::max(v->width, v->height), std::max(width, height));
            EXPECT_LE(std::min(v->width, v->height), std::min(width, height));
            EXPECT_LE(v->width, video->size.width + 1);
            EXPECT_LE(v->height, video->size.height + 1);
        } else {
            EXPECT_EQ(v->width, width);
            EXPECT_EQ(v->height, height);
        }
        const double wanted =
            options.frameRateNum > 0
                ? static_cast<double>(options.frameRateNum) / options.frameRateDen
                : static_cast<double>(video->frameRate.num) / video->frameRate.den;
        const double got = Rate(v->frameRate);
        if (gif) {
            // GIF delays count hundredths of a second. A GIF keeps each frame's time and
            // repeats none, as the ffmpeg program writes it: a slower source keeps its rate.
            const double own = static_cast<double>(video->frameRate.num) / video->frameRate.den;
            EXPECT_NEAR(got, std::min(wanted, own), wanted * 0.1);
        } else if (v->codec == "mpeg1video" || v->codec == "mpeg2video") {
            const double standard[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50,
                                       60000.0 / 1001, 60};
            EXPECT_TRUE(std::any_of(std::begin(standard), std::end(standard), [got](double r) {
                return std::fabs(r - got) < 0.01;
            })) << got;
        } else {
            EXPECT_NEAR(got, wanted, wanted * 0.01) << v->frameRate;
        }
    }
    if (const test::ProbedStream* a = out.First("audio"); a != nullptr && expectAudio) {
        EXPECT_EQ(a->codec, ProbedCodec(options.audioCodec, false));
        const bool amr = options.audioCodec.rfind("libamr", 0) == 0;
        int rate = options.sampleRate > 0 ? options.sampleRate : audio->sampleRate;
        if (amr)
            rate = options.audioCodec == "libamr_nb" ? 8000 : 16000;
        else if ((format.Muxer() == "flv" || format.Muxer() == "swf") && rate != 11025 &&
                 rate != 22050 && rate != 44100)
            rate = rate > 33000 ? 44100 : 22050;
        EXPECT_EQ(a->sampleRate, rate);
        const int channels = amr ? 1 : options.channels > 0 ? options.channels : audio->channels;
        EXPECT_EQ(a->channels, std::min(channels, 2 + 4 * (channels == 6)));
        if (a->codec == "flac" || a->codec == "alac") {
            EXPECT_EQ(a->sampleFormat.rfind("s16", 0), 0u) << a->sampleFormat;  // 16-bit source
        }
    }

    // The formats of today: 8 bits unless 10 are asked, "hvc1" for H.265 in MP4, the colour
    // description of the source, and the index at the front of MP4 and M4A files.
    if (const test::ProbedStream* v = out.First("video"); v != nullptr && expectVideo) {
        if (options.videoQuality > 0) {
            EXPECT_EQ(v->pixelFormat, options.videoBitDepth == 10 ? "yuv420p10le" : "yuv420p");
            const test::ProbedFile in = test::Probe(input);
            const test::ProbedStream* source = in.First("video");
            ASSERT_NE(source, nullptr);
            if (!source->colorSpace.empty()) {
                EXPECT_EQ(v->colorSpace, source->colorSpace);
                EXPECT_EQ(v->colorPrimaries, source->colorPrimaries);
                EXPECT_EQ(v->colorTransfer, source->colorTransfer);
            }
        }
        if (v->codec == "hevc" && format.Muxer() == "mp4") {
            EXPECT_EQ(v->codecTag, "hvc1");
        }
    }
    // (A described MP4 format that is written as 3GP, for H.263 or AMR, keeps the 3GP form.)
    if (format.AddedLater() && (format.Muxer() == "mp4" || format.Muxer() == "ipod")) {
        const std::vector<std::string> boxes = TopLevelBoxes(options.outputPath);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_NE(moov, boxes.end());
        ASSERT_NE(mdat, boxes.end());
        EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index follows the media";
    }
}

std::vector<Case> AllCases()
{
    // Which "Modern" presets carry video: the slow encoders, run on the small shapes only.
    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
    catalogue.BuildCatalogue({dir.File("none.xml"), {}});
    std::vector<bool> hasVideo;
    for (const OutputFormat* format : catalogue.Formats()) {
        for (std::size_t i = 0; i < format->Presets().size(); ++i)
            hasVideo.push_back(format->HasVideo());
    }
    const int small[] = {3, 4, 6, 7};  // audio only, video only 176x144, the two tiny clips
    // The audio formats of today on mono 22.05 kHz, 5.1 48 kHz, stereo 44.1 kHz and no audio.
    const int sound[] = {1, 2, 3, 4};
    std::vector<Case> cases;
    for (int preset = 0; preset < kAllPresets; ++preset) {
        if (preset >= kDescribedPresets) {
            const std::span<const int> shapes =
                hasVideo[static_cast<std::size_t>(preset)] ? std::span<const int>(small) : sound;
            for (int source : shapes)
                cases.push_back({preset, source});
            continue;
        }
        for (int source = 0; source < kOriginalSources; ++source)
            cases.push_back({preset, source});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllPresets, PresetMatrix, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return "preset" + std::to_string(info.param.preset) + "_source" +
                                    std::to_string(info.param.source);
                         });

}  // namespace
}  // namespace pellumar
