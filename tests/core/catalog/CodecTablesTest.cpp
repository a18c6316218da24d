#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/catalog/CodecTables.h"
#include "core/catalog/FormatTable.h"

namespace pellumar {
namespace {

template <typename T>
bool Holds(std::span<const T> list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The described variants, then the three audio and four video variants of the "Modern"
// formats at the end of each table.
TEST(CodecTables, VariantCountsAndUniqueKeys)
{
    EXPECT_EQ(AudioCodecTable().size(), 32u + 3u);
    EXPECT_EQ(VideoCodecTable().size(), 29u + 4u);
    std::set<std::string_view> audioKeys;
    for (const AudioCodec& codec : AudioCodecTable())
        audioKeys.insert(codec.key);
    std::set<std::string_view> videoKeys;
    for (const VideoCodec& codec : VideoCodecTable())
        videoKeys.insert(codec.key);
    EXPECT_EQ(audioKeys.size(), 32u + 3u);
    EXPECT_EQ(videoKeys.size(), 29u + 4u);
    std::vector<std::string_view> modernAudio;
    for (const AudioCodec& codec : AudioCodecTable().subspan(32))
        modernAudio.push_back(codec.key);
    EXPECT_EQ(modernAudio, (std::vector<std::string_view>{"opus", "flac", "alac"}));
    std::vector<std::string_view> modernVideo;
    for (const VideoCodec& codec : VideoCodecTable().subspan(29))
        modernVideo.push_back(codec.key);
    EXPECT_EQ(modernVideo, (std::vector<std::string_view>{"h265", "av1", "vp9", "x264"}));
}

// Quality and speed scales: only the codecs of today have them, every default lies in its
// list, 0 ("Off") opens each quality list, and 10 bits only for H.265 and AV1.
TEST(CodecTables, QualityAndSpeedScales)
{
    const std::set<std::string_view> modern = {"h265", "av1", "vp9", "x264"};
    for (const VideoCodec& c : VideoCodecTable()) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.OffersQuality(), modern.count(c.key) == 1);
        EXPECT_EQ(c.OffersSpeed(), modern.count(c.key) == 1);
        EXPECT_EQ(c.OffersTenBit(), c.key == "h265" || c.key == "av1");
        if (!c.OffersQuality())
            continue;
        EXPECT_EQ(c.qualities.front(), 0);
        EXPECT_TRUE(c.AllowsQuality(c.defaultQuality));
        EXPECT_GT(c.defaultQuality, 0);
        EXPECT_TRUE(c.AllowsSpeed(c.defaultSpeed));
        EXPECT_FALSE(c.AllowsSpeed(0));  // 0 is "not set"
        for (const SpeedStep& step : c.speeds)
            EXPECT_FALSE(step.text.empty());
    }
    const VideoCodec* x265 = FindVideoCodecVariant("h265");
    ASSERT_NE(x265, nullptr);
    EXPECT_EQ(x265->encoderName, "libx265");
    EXPECT_EQ(x265->SpeedText(6), "medium");
    EXPECT_EQ(x265->qualities.back(), 51);
    EXPECT_EQ(FindVideoCodecVariant("av1")->encoderName, "libsvtav1");
    EXPECT_EQ(FindVideoCodecVariant("av1")->qualities.back(), 63);
    EXPECT_EQ(FindVideoCodecVariant("vp9")->encoderName, "libvpx-vp9");
    EXPECT_EQ(FindVideoCodecVariant("x264")->encoderName, "libx264");
    EXPECT_EQ(FindVideoCodecVariant("x264")->SpeedText(7), "slow");
    const AudioCodec* opus = FindAudioCodecVariant("opus");
    ASSERT_NE(opus, nullptr);
    EXPECT_EQ(std::vector<std::int32_t>(opus->sampleRates.begin(), opus->sampleRates.end()),
              std::vector<std::int32_t>{48000});
}

// Every default is an entry of its list, except the few the catalogue documents.
TEST(CodecTables, DefaultsLieInTheirLists)
{
    for (const AudioCodec& c : AudioCodecTable()) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.flags, 0u);
        EXPECT_TRUE(Holds(c.channels, c.defaultChannels));
        EXPECT_TRUE(Holds(c.sampleRates, c.defaultSampleRate));
        EXPECT_TRUE(Holds(c.bitRates, c.defaultBitRate));
    }
    const std::set<std::string_view> bitRateOutside = {"AppleTV.mpeg4", "iPhone.mpeg4", "PSP.mpeg4",
                                                       "vob.mpeg2"};
    for (const VideoCodec& c : VideoCodecTable()) {
        SCOPED_TRACE(c.key);
        EXPECT_NE(c.flags & kAnyBitRate, 0u);
        EXPECT_EQ(c.bitRates.size(), 220u);
        EXPECT_EQ(Holds(c.bitRates, c.defaultBitRate), !bitRateOutside.count(c.key));
        EXPECT_EQ(Holds(c.sizes, c.defaultSize), c.key != "mpeg2");
        EXPECT_TRUE(Holds(c.frameRates, c.defaultFrameRate));
        EXPECT_TRUE(c.ownAudioCodecs.empty());
    }
}

TEST(CodecTables, StandardVideoBitRates)
{
    const auto rates = StandardVideoBitRates();
    ASSERT_EQ(rates.size(), 220u);
    EXPECT_EQ(rates.front(), 0);
    EXPECT_EQ(rates.back(), 29040000);
    EXPECT_EQ(rates[16], 432000);  // before 400000, as customary
    EXPECT_EQ(rates[17], 400000);
    EXPECT_EQ(rates[21], 576000);
    const std::pair<std::int32_t, std::int32_t> inserted[] = {{672000, 700000},
                                                              {1104000, 1150000},
                                                              {2400000, 2415000},
                                                              {2496000, 2500000},
                                                              {3984000, 4025000}};
    for (const auto& [before, extra] : inserted) {
        const auto it = std::find(rates.begin(), rates.end(), before);
        ASSERT_NE(it, rates.end());
        EXPECT_EQ(*(it + 1), extra);
    }
    EXPECT_EQ(rates[rates.size() - 2], 9792000);
}

TEST(CodecTables, DocumentedPeculiarities)
{
    std::set<std::string_view> autoChannels;
    std::set<std::string_view> autoRates;
    for (const AudioCodec& c : AudioCodecTable()) {
        if (Holds(c.channels, 0))
            autoChannels.insert(c.key);
        if (Holds(c.sampleRates, 0))
            autoRates.insert(c.key);
        const bool choice = c.channels.size() > 1;
        const bool monoDefault = c.key == "adpcm_swf" || c.key == "flv.mp3";
        const bool lossless = c.key == "flac" || c.key == "alac";  // Auto: the source's
        if (choice) {
            EXPECT_EQ(c.defaultChannels, lossless ? 0 : monoDefault ? 1 : 2) << c.key;
        }
    }
    EXPECT_EQ(autoChannels, (std::set<std::string_view>{"mp3", "pcm_alaw", "flac", "alac"}));
    EXPECT_EQ(autoRates,
              (std::set<std::string_view>{"mp3", "pcm_alaw", "flv.mp3", "flac", "alac"}));

    const AudioCodec* amrNb = FindAudioCodecVariant("amr_nb");
    ASSERT_NE(amrNb, nullptr);
    EXPECT_EQ(amrNb->encoderName, "libamr_nb");
    EXPECT_EQ(amrNb->sampleRates.size(), 1u);
    EXPECT_EQ(FindAudioCodecVariant("avi.adpcm_ms")->defaultBitRate, 22000);
    EXPECT_EQ(FindAudioCodecVariant("adpcm_ms")->defaultBitRate, 44000);
    EXPECT_EQ(FindAudioCodecVariant("ipod.aac"), nullptr);  // keys are case-sensitive

    const VideoCodec* gif = FindVideoCodecVariant("gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_TRUE(gif->encoderName.empty());
    EXPECT_EQ(FindVideoCodecVariant("mpeg2")->defaultSize, (FrameSize{480, 576}));
    EXPECT_EQ(FindVideoCodecVariant("vob.mpeg2")->defaultBitRate, 40250000);
}

TEST(FormatTable, EveryListedCodecExistsAndPresetsCount)
{
    std::size_t presets = 0;
    std::size_t described = 0;
    std::vector<std::string_view> modern;
    for (const FormatRow& row : FormatTable()) {
        SCOPED_TRACE(row.displayName);
        for (std::string_view key : row.audioCodecs)
            EXPECT_NE(FindAudioCodecVariant(key), nullptr) << key;
        for (std::string_view key : row.videoCodecs)
            EXPECT_NE(FindVideoCodecVariant(key), nullptr) << key;
        EXPECT_EQ(row.audioCodecs.empty(), (row.flags & kCarriesAudio) == 0);
        EXPECT_EQ(row.videoCodecs.empty(), (row.flags & kCarriesVideo) == 0);
        EXPECT_LT(static_cast<std::size_t>(row.defaultPreset), row.presets.size());
        if (!GroupAddedLater(row.group)) {
            presets += row.presets.size();
            ++described;
        } else {
            modern.push_back(row.displayName);
            // Each format of today: a default and two or three more, none a favourite.
            EXPECT_GE(row.presets.size(), 3u);
            EXPECT_LE(row.presets.size(), 4u);
            for (const PresetSettings& preset : row.presets)
                EXPECT_EQ(preset.flags & kFavorite, 0u) << preset.name.view();
        }
    }
    // The four described categories come first and are unchanged; "Modern" follows them.
    EXPECT_EQ(described, 29u);
    EXPECT_EQ(presets, 66u);
    EXPECT_EQ(FormatGroupNames().size(), 5u);
    EXPECT_EQ(FormatGroupNames()[4], "Modern");
    EXPECT_EQ(modern, (std::vector<std::string_view>{"MKV - H.265", "MP4 - H.265", "MP4 - AV1",
                                                     "WebM - VP9", "WebM - AV1", "FLAC", "Opus",
                                                     "M4A", "MP4 - H.264"}));
}

}  // namespace
}  // namespace pellumar
