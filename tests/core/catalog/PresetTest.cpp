/*
 * Checks how a Preset resolves the codec keys of a PresetSettings record against its OutputFormat,
 * how long names are cut, and which differences SettingsEqual counts. The tests mostly start from
 * Mp4Settings, change a field or two and pass the record to InitFromSettings, which stores it and
 * looks up the codecs. Formats are declared before the presets built on them and so outlive them,
 * which matters because codec descriptors are compared by address.
 */
#include <gtest/gtest.h>

#include "core/catalog/OutputFormat.h"

namespace pellumar {
namespace {

// The match is exact and the first hit wins. An unknown name throws, so the calling test fails
// with that name in the message.
const FormatRow& Row(std::string_view displayName)
{
    for (const FormatRow& row : FormatTable()) {
        if (row.displayName == displayName)
            return row;
    }
    throw std::runtime_error("no format " + std::string(displayName));
}

PresetSettings Mp4Settings()
{
    PresetSettings s;
    s.name = "A";
    s.audioKey = "aac";
    s.sampleRate = 44100;
    s.audioBitRate = 128000;
    s.channels = 2;
    s.videoKey = "mpeg4";
    s.frameRateNum = 30000;
    s.frameRateDen = 1001;
    s.videoBitRate = 2500000;
    return s;
}

TEST(Preset, InitFromSettingsResolvesThroughTheFormat)
{
    OutputFormat mp4(Row("MP4"));
    Preset preset(mp4);
    ASSERT_TRUE(preset.InitFromSettings(Mp4Settings()));
    // Null is ruled out first: two null pointers would satisfy the address comparison below
    // without proving anything.
    ASSERT_NE(preset.videoCodec(), nullptr);
    ASSERT_NE(preset.audioCodec(), nullptr);
    // The descriptors are the format's own copies.
    EXPECT_EQ(preset.videoCodec(), mp4.FindVideoCodec("mpeg4"));
    EXPECT_EQ(preset.audioCodec(), &mp4.AudioCodecs()[0]);
}

TEST(Preset, UnresolvedKeysFailButKeepTheRecord)
{
    OutputFormat mp4(Row("MP4"));
    Preset preset(mp4);
    PresetSettings s = Mp4Settings();
    s.audioKey = "";
    EXPECT_FALSE(preset.InitFromSettings(s));
    EXPECT_EQ(preset.audioCodec(), nullptr);
    EXPECT_NE(preset.videoCodec(), nullptr);
    EXPECT_EQ(preset.settings().videoBitRate, 2500000);

    OutputFormat threeGp(Row("Mobile Phone - 3GP"));
    // With the case above, this pins the order: video resolves before audio, so a bad audio key
    // still leaves a video codec, while a bad video key leaves neither.
    Preset wrongVariant(threeGp);
    s = Mp4Settings();
    s.videoKey = "h263";  // MP4's variant; 3GP calls its own "3gp.h263"
    EXPECT_FALSE(wrongVariant.InitFromSettings(s));
    EXPECT_EQ(wrongVariant.videoCodec(), nullptr);
    EXPECT_EQ(wrongVariant.audioCodec(), nullptr);  // the audio side is not even tried
}

TEST(Preset, LongNamesAreCutToSixtyThreeBytes)
{
    PresetSettings s;
    s.name = std::string(100, 'n');
    EXPECT_EQ(s.name.view().size(), 63u);
    // A cut never splits a UTF-8 character: 40 two-byte letters keep 31 whole ones.
    std::string umlauts;
    // 80 bytes in all. Byte 63 would be the first half of the 32nd letter, so the cut moves back
    // to 62.
    for (int i = 0; i < 40; ++i)
        umlauts += "\xC3\xA4";
    s.name = umlauts;
    EXPECT_EQ(s.name.view(), umlauts.substr(0, 62));
}

struct RateCase {
    FrameRate a;
    FrameRate b;
    bool equal;
};

class SettingsEqualRates : public testing::TestWithParam<RateCase> {};

TEST_P(SettingsEqualRates, ComparesFrameRates)
{
    OutputFormat mp4(Row("MP4"));
    PresetSettings s = Mp4Settings();
    Preset a(mp4);
    Preset b(mp4);
    s.frameRateNum = GetParam().a.num;
    s.frameRateDen = GetParam().a.den;
    a.InitFromSettings(s);
    s.frameRateNum = GetParam().b.num;
    s.frameRateDen = GetParam().b.den;
    b.InitFromSettings(s);
    EXPECT_EQ(SettingsEqual(a, b), GetParam().equal);
}

// The comparison is neither exact nor plain cross-multiplication. 30000/1001 is about 29.97003 and
// still equals 29.97, while 30 is too far off. 0/0 equals only itself here, although 25*0 and 0*1
// are both 0.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsEqualRates,
                         testing::Values(RateCase{{30000, 1001}, {2997, 100}, true},
                                         RateCase{{30000, 1001}, {30, 1}, false},
                                         RateCase{{25, 1}, {0, 0}, false},
                                         RateCase{{0, 0}, {0, 0}, true},
                                         RateCase{{50, 2}, {25, 1}, true}));

TEST(SettingsEqual, IgnoresNameAndFavouriteButNotTheRest)
{
    OutputFormat mp4(Row("MP4"));
    OutputFormat mov(Row("MOV"));
    Preset a(mp4);
    a.InitFromSettings(Mp4Settings());
    Preset b(mp4);
    PresetSettings s = Mp4Settings();
    s.name = "Other";
    s.flags |= kFavorite;
    b.InitFromSettings(s);
    EXPECT_TRUE(SettingsEqual(a, b));

    // The other name and the favourite bit are still set, so the audio bit is the only new
    // difference that can count.
    s.flags |= kAudioDisabled;
    b.InitFromSettings(s);
    EXPECT_FALSE(SettingsEqual(a, b));

    s = Mp4Settings();
    s.videoKey = "h264";
    b.InitFromSettings(s);
    EXPECT_FALSE(SettingsEqual(a, b));

    Preset sameRecordOtherFormat(mov);
    sameRecordOtherFormat.InitFromSettings(Mp4Settings());
    EXPECT_FALSE(SettingsEqual(a, sameRecordOtherFormat));

    // The copy points to the same descriptor as its source, so it too depends on mp4 staying
    // alive.
    const std::unique_ptr<Preset> copy = a.Copy();
    EXPECT_TRUE(SettingsEqual(a, *copy));
    EXPECT_EQ(copy->videoCodec(), a.videoCodec());
}

}  // namespace
}  // namespace pellumar
