#include <gtest/gtest.h>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

class Catalogue : public testing::Test {
protected:
    void SetUp() override
    {
        // No store anywhere: the built-in presets.
        catalogue.BuildCatalogue({dir.File("user/Presets.xml"), dir.File("program/Presets.xml")});
    }

    OutputFormat& Format(std::string_view name)
    {
        OutputFormat* format = catalogue.FindFormat(name);
        if (format == nullptr)
            throw std::runtime_error("no format " + std::string(name));
        return *format;
    }

    const Preset& BuiltIn(std::string_view format, std::string_view preset)
    {
        for (const auto& p : Format(format).Presets()) {
            if (p->settings().name.view() == preset)
                return *p;
        }
        throw std::runtime_error("no preset " + std::string(preset));
    }

    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
};

TEST_F(Catalogue, BuiltInCatalogue)
{
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Missing);
    EXPECT_EQ(catalogue.Flags() & MediaCatalogue::kOffersFavorites, 1u);
    // The four described categories, then "Modern"; the counts are the described ones'.
    ASSERT_EQ(catalogue.Groups().size(), 5u);
    const std::pair<std::string_view, std::size_t> groups[] = {
        {"Videos", 8}, {"Audios", 8}, {"Devices", 11}, {"Flash", 2}, {"Modern", 9}};
    std::size_t presets = 0;
    std::size_t formats = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(catalogue.Groups()[i]->Name(), groups[i].first);
        EXPECT_EQ(catalogue.Groups()[i]->Formats().size(), groups[i].second);
        for (const auto& format : catalogue.Groups()[i]->Formats()) {
            if (i < 4) {
                presets += format->Presets().size();
                ++formats;
            }
            for (const auto& preset : format->Presets()) {
                EXPECT_EQ(&preset->format(), format.get());
                EXPECT_EQ(preset->videoCodec() != nullptr, format->HasVideo());
                EXPECT_EQ(preset->audioCodec() != nullptr, format->HasAudio());
            }
        }
    }
    EXPECT_EQ(presets, 66u);
    EXPECT_EQ(formats, 29u);
    EXPECT_EQ(catalogue.Formats().size(), 29u + 9u);
    EXPECT_EQ(Format("FLV").DefaultPreset(), 2);
    EXPECT_EQ(Format("SWF").DefaultPreset(), 2);
    EXPECT_EQ(Format("MP4").DefaultPreset(), 0);
}

TEST_F(Catalogue, CustomPresetCopiesTheDefault)
{
    const Preset& custom = Format("FLV").CustomPreset();
    EXPECT_EQ(custom.settings().name.view(), "Custom");
    EXPECT_EQ(custom.settings().audioBitRate, 96000);  // "Medium Quality", not the first row
    EXPECT_TRUE(custom.IsFavorite());
    EXPECT_TRUE(SettingsEqual(custom, BuiltIn("FLV", "Medium Quality")));
    EXPECT_EQ(Format("FLV").FindMatchingPreset(custom), 2);
    EXPECT_EQ(Format("FLV").CustomPosition(), -1);
}

TEST_F(Catalogue, LoadFactoryPresetsRestoresDefaultAndList)
{
    OutputFormat& mp4 = Format("MP4");
    mp4.Presets().clear();
    mp4.SetDefaultPreset(5);
    mp4.LoadFactoryPresets();
    EXPECT_EQ(mp4.Presets().size(), 4u);
    EXPECT_EQ(mp4.DefaultPreset(), 0);
    EXPECT_EQ(mp4.MakeFactoryPresets().size(), 4u);
}

TEST_F(Catalogue, PresetWithoutAudioDisablesAudio)
{
    EngineOptions options;
    const AudioStreamValues audio{44100, 128000, 2};
    const VideoStreamValues video{{25, 1}, 1000000, {640, 480}};
    const Preset& preset = BuiltIn("Mobile Phone - 3GP", "Smallest Size without Audio");
    ApplyPresetToOptions(options, preset, &video, &audio);
    EXPECT_TRUE(options.audioDisabled);
    EXPECT_EQ(options.audioCodec, "");
    EXPECT_EQ(options.channels, 0);
    EXPECT_EQ(options.sampleRate, 0);
    EXPECT_EQ(options.audioBitRate, 0);
    EXPECT_EQ(options.containerFormat, "3gp");
    EXPECT_EQ(options.videoCodec, "mpeg4");
    EXPECT_EQ(options.width, 128);
    EXPECT_EQ(options.frameRateNum, 10);
}

TEST_F(Catalogue, Mp3GoodQualityFollowsTheSource)
{
    EngineOptions options;
    const AudioStreamValues audio{22050, 64000, 1};
    const Preset& preset = BuiltIn("MP3", "Good Quality");
    ApplyPresetToOptions(options, preset, nullptr, &audio);
    EXPECT_EQ(options.containerFormat, "mp3");
    EXPECT_EQ(options.audioCodec, "libmp3lame");
    EXPECT_EQ(options.audioBitRate, 128000);
    EXPECT_EQ(options.sampleRate, 22050);
    EXPECT_EQ(options.channels, 1);
    EXPECT_TRUE(options.videoDisabled);
}

TEST_F(Catalogue, FlvModemQualityOnAnNtscSource)
{
    const Preset& preset = BuiltIn("FLV", "Modem Quality");
    const VideoStreamValues video{{30000, 1001}, 5000000, {640, 480}};
    for (const auto& [sourceRate, expectedRate] :
         {std::pair{44100, 44100}, std::pair{11025, 11025}, std::pair{48000, 22050}}) {
        EngineOptions options;
        const AudioStreamValues audio{sourceRate, 192000, 2};
        ApplyPresetToOptions(options, preset, &video, &audio);
        EXPECT_EQ(options.width, 640);
        EXPECT_EQ(options.height, 480);
        EXPECT_EQ(options.frameRateNum, 30000);
        EXPECT_EQ(options.frameRateDen, 1001);
        EXPECT_EQ(options.videoBitRate, 40000);
        EXPECT_EQ(options.audioBitRate, 16000);
        EXPECT_EQ(options.channels, 1);
        EXPECT_EQ(options.sampleRate, expectedRate);
    }
}

TEST_F(Catalogue, GifAsksForRgb24AndNoAudio)
{
    EngineOptions options;
    const VideoStreamValues video{{25, 1}, 0, {320, 240}};
    const AudioStreamValues audio{44100, 128000, 2};
    const Preset& preset = BuiltIn("GIF", "Auto");
    ApplyPresetToOptions(options, preset, &video, &audio);
    EXPECT_EQ(options.containerFormat, "gif");
    EXPECT_EQ(options.videoCodec, "");
    EXPECT_EQ(options.pixelFormat, 13);
    EXPECT_TRUE(options.audioDisabled);
    EXPECT_FALSE(options.videoDisabled);
}

TEST_F(Catalogue, MissingStreamsLeaveTheirSideUnset)
{
    // A video format given only an audio stream names no video codec and sets nothing for it,
    // yet does not disable it.
    EngineOptions options;
    const AudioStreamValues audio{48000, 128000, 2};
    const Preset& preset = BuiltIn("MP4", "MPEG-4 Format");
    const ResolvedSettings filled = preset.format().FillSettings(preset, nullptr, &audio);
    EXPECT_EQ(filled.flags & 3u, 3u);
    EXPECT_EQ(filled.muxer, "mp4");
    EXPECT_EQ(filled.audioEncoder, "libfaac");
    EXPECT_TRUE(filled.videoEncoder.empty());
    ApplyPresetToOptions(options, preset, nullptr, &audio);
    EXPECT_EQ(options.videoCodec, "");
    EXPECT_FALSE(options.videoDisabled);
    EXPECT_EQ(options.sampleRate, 44100);  // the preset asks for 44100
}

// The formats of today: constant quality replaces the bit rate, the speed and the 10-bit
// choice reach the options, and Opus and the lossless coders take what they need of the source.
TEST_F(Catalogue, ModernPresetsFillQualitySpeedAndDepth)
{
    const VideoStreamValues video{{30000, 1001}, 8000000, {1920, 1080}};
    const AudioStreamValues audio{44100, 256000, 2};
    struct Row {
        const char* format;
        const char* preset;
        const char* muxer;
        const char* videoCodec;
        const char* audioCodec;
        int quality;
        int speed;
        int bitDepth;
        int sampleRate;
    };
    const Row rows[] = {
        {"MKV - H.265", "Standard", "matroska", "libx265", "libfaac", 28, 6, 0, 48000},
        {"MKV - H.265", "Small Size", "matroska", "libx265", "libopus", 32, 5, 0, 48000},
        {"MP4 - H.265", "High Quality 10-bit", "mp4", "libx265", "libfaac", 22, 7, 10, 48000},
        {"MP4 - AV1", "Standard", "mp4", "libsvtav1", "libfaac", 35, 8, 0, 48000},
        {"WebM - VP9", "Standard", "webm", "libvpx-vp9", "libopus", 31, 4, 0, 48000},
        {"WebM - AV1", "High Quality 10-bit", "webm", "libsvtav1", "libopus", 28, 6, 10, 48000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.format) + " / " + row.preset);
        EngineOptions options;
        ApplyPresetToOptions(options, BuiltIn(row.format, row.preset), &video, &audio);
        EXPECT_EQ(options.containerFormat, row.muxer);
        EXPECT_EQ(options.videoCodec, row.videoCodec);
        EXPECT_EQ(options.audioCodec, row.audioCodec);
        EXPECT_EQ(options.videoQuality, row.quality);
        EXPECT_EQ(options.videoSpeed, row.speed);
        EXPECT_EQ(options.videoBitDepth, row.bitDepth);
        EXPECT_EQ(options.videoBitRate, 0);  // the quality replaces it
        EXPECT_EQ(options.sampleRate, row.sampleRate);
        EXPECT_EQ(options.width, 1920);  // Auto keeps the source's size and rate
        EXPECT_EQ(options.frameRateNum, 30000);
    }

    // Quality "Off" hands the bit rate over; a speed of 0 is the codec's default step.
    PresetSettings settings = BuiltIn("MP4 - H.265", "Standard").settings();
    settings.quality = 0;
    settings.speed = 0;
    Preset off(Format("MP4 - H.265"));
    ASSERT_TRUE(off.InitFromSettings(settings));
    EngineOptions options;
    ApplyPresetToOptions(options, off, &video, &audio);
    EXPECT_EQ(options.videoQuality, 0);
    EXPECT_EQ(options.videoBitRate, 2016000);
    EXPECT_EQ(options.videoSpeed, 6);

    // Lossless audio keeps the source's rate and channels on "Auto".
    const AudioStreamValues studio{96000, 0, 6};
    EngineOptions flac;
    ApplyPresetToOptions(flac, BuiltIn("FLAC", "Lossless"), nullptr, &studio);
    EXPECT_EQ(flac.containerFormat, "flac");
    EXPECT_EQ(flac.audioCodec, "flac");
    EXPECT_EQ(flac.sampleRate, 96000);
    EXPECT_EQ(flac.channels, 6);
    EXPECT_EQ(flac.audioBitRate, 0);
    EngineOptions alac;
    ApplyPresetToOptions(alac, BuiltIn("M4A", "Apple Lossless"), nullptr, &studio);
    EXPECT_EQ(alac.containerFormat, "ipod");
    EXPECT_EQ(alac.audioCodec, "alac");
}

// Every value of a "Modern" preset is one its codec offers, so that the editors show the
// preset as it is and match it again.
TEST_F(Catalogue, ModernPresetsHoldValuesTheirCodecsOffer)
{
    for (const auto& format : catalogue.Groups()[4]->Formats()) {
        for (const auto& preset : format->Presets()) {
            SCOPED_TRACE(std::string(format->DisplayName()) + " / " +
                         preset->settings().name.str());
            const PresetSettings& s = preset->settings();
            if (const AudioCodec* a = preset->audioCodec()) {
                EXPECT_TRUE(a->AllowsSampleRate(s.sampleRate));
                EXPECT_TRUE(a->AllowsAudioBitRate(s.audioBitRate));
                EXPECT_TRUE(a->AllowsChannels(s.channels));
            }
            if (const VideoCodec* v = preset->videoCodec()) {
                EXPECT_TRUE(v->AllowsSize({s.width, s.height}));
                EXPECT_TRUE(v->AllowsFrameRate({s.frameRateNum, s.frameRateDen}));
                EXPECT_TRUE(v->AllowsVideoBitRate(s.videoBitRate));
                EXPECT_TRUE(v->AllowsQuality(s.quality));
                EXPECT_GT(s.quality, 0);
                EXPECT_TRUE(v->AllowsSpeed(s.speed));
            }
        }
    }
}

// The match step tells presets apart by quality, speed and 10 bits too.
TEST_F(Catalogue, SettingsEqualComparesQualitySpeedAndDepth)
{
    const Preset& standard = BuiltIn("MP4 - H.265", "Standard");
    EXPECT_EQ(Format("MP4 - H.265").FindMatchingPreset(Format("MP4 - H.265").CustomPreset()), 0);
    const auto changed = [&](auto change) {
        PresetSettings settings = standard.settings();
        change(settings);
        Preset other(Format("MP4 - H.265"));
        other.InitFromSettings(settings);
        return SettingsEqual(standard, other);
    };
    EXPECT_TRUE(changed([](PresetSettings& s) { s.name = "Other"; }));
    EXPECT_FALSE(changed([](PresetSettings& s) { s.quality = 27; }));
    EXPECT_FALSE(changed([](PresetSettings& s) { s.speed = 7; }));
    EXPECT_FALSE(changed([](PresetSettings& s) { s.flags |= kTenBit; }));
}

}  // namespace
}  // namespace pellumar
