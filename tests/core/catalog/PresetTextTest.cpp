/*
 * Pins the exact wording in which presets are shown, from the short display text to the full
 * summary. The fixture builds a new catalogue before each test, Find picks a preset from it by
 * format and name, and the text functions turn that preset into strings. Cases that no catalogue
 * preset covers use a Preset built in the test on one of the catalogue's formats, so the catalogue
 * must outlive it.
 */
#include <gtest/gtest.h>

#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

class PresetTexts : public testing::Test {
protected:
    void SetUp() override { catalogue.BuildCatalogue({dir.File("none.xml"), {}}); }

    // The format name must be one the catalogue knows, because the lookup result is used at once;
    // an unknown preset name throws instead. The returned reference points into the catalogue, so
    // it is good only while that preset stays there.
    const Preset& Find(std::string_view format, std::string_view name)
    {
        for (const auto& preset : catalogue.FindFormat(format)->Presets()) {
            if (preset->settings().name.view() == name)
                return *preset;
        }
        throw std::runtime_error("no preset " + std::string(name));
    }

    // Declared before the catalogue so that it is destroyed after it.
    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
};

TEST_F(PresetTexts, DisplayText)
{
    // The flag picks the separator: true puts a tab before the size, false puts the size in
    // brackets. With no size to show, the bare name stands alone, without a trailing tab or empty
    // brackets.
    EXPECT_EQ(PresetDisplayText(Find("FLV", "DV Small"), true), "DV Small\t320 x 240");
    EXPECT_EQ(PresetDisplayText(Find("FLV", "DV Small"), false), "DV Small (320 x 240)");
    EXPECT_EQ(PresetDisplayText(Find("FLV", "Medium Quality"), false), "Medium Quality");
    EXPECT_EQ(PresetDisplayText(Find("MP3", "Good Quality"), true), "Good Quality");

    Preset unresolved(*catalogue.FindFormat("MP4"));
    PresetSettings settings;
    settings.name = "Broken";
    settings.audioKey = "nope";
    settings.videoKey = "nope";
    unresolved.InitFromSettings(settings);
    // With neither codec resolved, even the name is dropped from the display text, while the
    // summary shrinks to the format name.
    EXPECT_EQ(PresetDisplayText(unresolved, false), "");
    EXPECT_EQ(SettingsSummary(unresolved), "MP4");
}

TEST_F(PresetTexts, Summaries)
{
    EXPECT_EQ(SettingsSummary(Find("MP3", "Good Quality")),
              "MP3; Audio: MP3, Channels=Auto, Sample Rate=Auto, Bit Rate=128 kbps");
    EXPECT_EQ(SettingsSummary(Find("MPEG1", "VCD NTSC Compatible")),
              "MPEG1; Video: MPEG1, Size=352x240, Frame Rate=29.97 fps, Bit Rate=1150 kbps; "
              "Audio: MP2, Channels=Stereo, Sample Rate=44100, Bit Rate=224 kbps");
    EXPECT_EQ(SettingsSummary(Find("GIF", "Auto")),
              "GIF; Video: GIF, Size=Auto, Frame Rate=25 fps, Bit Rate=29040 kbps");
    // DescribeSettings gives the parts separately, and a side the format lacks is an empty string.
    // Bit rates keep a needed decimal, as in 12.2 kbps, but 128 kbps has none.
    const PresetDescription amr = DescribeSettings(Find("AMR", "Narrow-Band"));
    EXPECT_EQ(amr.format, "AMR");
    EXPECT_EQ(amr.video, "");
    EXPECT_EQ(amr.audio, "AMR Narrow-Band, Channels=Mono, Sample Rate=8000, Bit Rate=12.2 kbps");
    // The disabled bit does not change the text.
    EXPECT_NE(DescribeSettings(Find("Mobile Phone - 3GP", "Smallest Size without Audio")).audio,
              "");
}

// The formats of today show their quality in place of the bit rate, their speed and the
// 10-bit choice; a quality switched off shows the bit rate again.
TEST_F(PresetTexts, ModernSummaries)
{
    EXPECT_EQ(SettingsSummary(Find("MP4 - H.265", "High Quality 10-bit")),
              "MP4; Video: H.265, Size=Auto, Frame Rate=Auto, Quality=22, Speed=slow, 10-bit; "
              "Audio: AAC, Channels=Stereo, Sample Rate=48000, Bit Rate=192 kbps");
    // Speed reads as a word for H.265 but as a number for AV1.
    EXPECT_EQ(DescribeSettings(Find("WebM - AV1", "Small Size")).video,
              "AV1, Size=Auto, Frame Rate=Auto, Quality=45, Speed=10");
    EXPECT_EQ(DescribeSettings(Find("MP4 - H.265", "720p for Phones")).video,
              "H.265, Size=1280x720, Frame Rate=Auto, Quality=28, Speed=fast");
    EXPECT_EQ(PresetDisplayText(Find("MP4 - H.265", "720p for Phones"), false),
              "720p for Phones (1280 x 720)");
    EXPECT_EQ(SettingsSummary(Find("FLAC", "Lossless")),
              "FLAC; Audio: FLAC, Channels=Auto, Sample Rate=Auto, Bit Rate=Auto");
    EXPECT_EQ(DescribeSettings(Find("Opus", "Speech")).audio,
              "Opus, Channels=Mono, Sample Rate=48000, Bit Rate=32 kbps");

    // This is a copy, so the catalogue's own preset keeps its quality and speed. The new preset
    // uses the same format, so the same codec keys are looked up in the same place.
    PresetSettings settings = Find("WebM - VP9", "Standard").settings();
    settings.quality = 0;
    settings.speed = 0;
    Preset off(Find("WebM - VP9", "Standard").format());
    off.InitFromSettings(settings);
    // The two zeros act differently: quality 0 gives its place back to the bit rate, while speed 0
    // stays in the text as Auto.
    EXPECT_EQ(DescribeSettings(off).video,
              "VP9, Size=Auto, Frame Rate=Auto, Bit Rate=2016 kbps, Speed=Auto");
    EXPECT_EQ(FormatQuality(0), "Off");
    EXPECT_EQ(FormatQuality(28), "28");
}

}  // namespace
}  // namespace pellumar
