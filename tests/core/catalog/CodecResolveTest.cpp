#include <gtest/gtest.h>

#include "core/catalog/CodecTables.h"

namespace pellumar {
namespace {

const AudioCodec& Audio(std::string_view key)
{
    const AudioCodec* codec = FindAudioCodecVariant(key);
    EXPECT_NE(codec, nullptr) << key;
    return *codec;
}

const VideoCodec& Video(std::string_view key)
{
    const VideoCodec* codec = FindVideoCodecVariant(key);
    EXPECT_NE(codec, nullptr) << key;
    return *codec;
}

enum class Setting { SampleRate, BitRate, Channels };

struct AudioCase {
    std::string_view key;
    Setting setting;
    std::int32_t requested;
    std::int32_t fallback;
    std::int32_t expected;
};

class AudioResolve : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioResolve, Resolves)
{
    const AudioCase& c = GetParam();
    const AudioCodec& codec = Audio(c.key);
    std::int32_t got = 0;
    switch (c.setting) {
        case Setting::SampleRate:
            got = codec.ResolveSampleRate(c.requested, c.fallback);
            break;
        case Setting::BitRate:
            got = codec.ResolveAudioBitRate(c.requested, c.fallback);
            break;
        case Setting::Channels:
            got = codec.ResolveChannels(c.requested, c.fallback);
            break;
    }
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioResolve,
    testing::Values(
        // Auto takes the source's rate when the codec allows it, else the default.
        AudioCase{"aac", Setting::SampleRate, 0, 22050, 22050},
        AudioCase{"aac", Setting::SampleRate, 0, 96000, 44100},
        AudioCase{"aac", Setting::SampleRate, 11025, 96000, 11025},
        // "mp3" lists 0: Auto without a source value stays 0 (nothing reaches the engine).
        AudioCase{"mp3", Setting::SampleRate, 0, 0, 0},
        AudioCase{"mp3", Setting::Channels, 0, 0, 0}, AudioCase{"aac", Setting::Channels, 0, 0, 2},
        AudioCase{"aac", Setting::Channels, -1, 1, 1},
        AudioCase{"amr_nb", Setting::BitRate, 8000, 0, 12200},
        AudioCase{"PSP.mpeg4.aac", Setting::SampleRate, 44100, 0, 24000},
        AudioCase{"PSP.h264.aac", Setting::SampleRate, 48000, 0, 48000}));

TEST(VideoResolve, FreeSizeKeepsAnySize)
{
    EXPECT_EQ(Video("mpeg4").ResolveSize({0, 0}, {641, 359}), (FrameSize{641, 359}));
    EXPECT_EQ(Video("gif").ResolveSize({333, 111}, {0, 0}), (FrameSize{333, 111}));
}

TEST(VideoResolve, ListedSizesOnly)
{
    const VideoCodec& h263 = Video("3gp.h263");
    EXPECT_EQ(h263.ResolveSize({0, 0}, {640, 480}), (FrameSize{176, 144}));
    EXPECT_EQ(h263.ResolveSize({128, 96}, {640, 480}), (FrameSize{128, 96}));
    EXPECT_EQ(h263.ResolveSize({320, 240}, {0, 0}), (FrameSize{176, 144}));
    EXPECT_EQ(h263.ResolveSize({320, 0}, {128, 96}), (FrameSize{128, 96}));  // half-set: source
    EXPECT_EQ(Video("3g2.h263").ResolveSize({320, 240}, {0, 0}), (FrameSize{320, 240}));
}

TEST(VideoResolve, FrameRates)
{
    EXPECT_EQ(Video("PS3.h264").ResolveFrameRate({25, 1}, {0, 0}), (FrameRate{30000, 1001}));
    EXPECT_EQ(Video("PSP.h264").ResolveFrameRate({0, 0}, {25, 1}), (FrameRate{30000, 1001}));
    // Pairs compare component by component: 60/2 is not 30/1.
    EXPECT_EQ(Video("h261").ResolveFrameRate({60, 2}, {0, 0}), (FrameRate{25, 1}));
    EXPECT_EQ(Video("flv").ResolveFrameRate({0, 0}, {30000, 1001}), (FrameRate{30000, 1001}));
    EXPECT_EQ(Video("mpeg1").ResolveFrameRate({0, 0}, {15, 1}), (FrameRate{25, 1}));
}

TEST(VideoResolve, BitRatesAreFree)
{
    EXPECT_EQ(Video("3gp.h263").ResolveVideoBitRate(123456, 0), 123456);
    EXPECT_EQ(Video("3gp.h263").ResolveVideoBitRate(0, 99000), 99000);
    EXPECT_EQ(Video("3gp.h263").ResolveVideoBitRate(0, 0), 0);
}

// A free setting takes any requested value within its bounds, never one beyond them: such a
// request gives the codec's default. A source's own value ("Auto") stays free.
TEST(VideoResolve, FreeSettingsHaveBounds)
{
    const VideoCodec& mpeg4 = Video("mpeg4");  // all free; 320x240, 25/1, 2500000 by default
    const std::pair<FrameSize, FrameSize> sizes[] = {
        {{16, 16}, {16, 16}},      {{8192, 4320}, {8192, 4320}},  {{15, 240}, {320, 240}},
        {{640, 8193}, {320, 240}}, {{2147483647, 2}, {320, 240}},
    };
    for (const auto& [requested, expected] : sizes)
        EXPECT_EQ(mpeg4.ResolveSize(requested, {0, 0}), expected) << requested.width;
    const std::pair<FrameRate, FrameRate> rates[] = {
        {{1, 100}, {1, 100}},
        {{240, 1}, {240, 1}},
        {{240000, 1001}, {240000, 1001}},
        {{1, 101}, {25, 1}},
        {{241, 1}, {25, 1}},
        {{2147483647, 1}, {25, 1}},
        {{2147483647, 2147483647}, {2147483647, 2147483647}},  // exactly 1 fps
    };
    for (const auto& [requested, expected] : rates)
        EXPECT_EQ(mpeg4.ResolveFrameRate(requested, {0, 0}), expected) << requested.num;
    const std::pair<std::int32_t, std::int32_t> bitRates[] = {{1000, 1000},
                                                              {1000000000, 1000000000},
                                                              {999, 2500000},
                                                              {1000000001, 2500000},
                                                              {2147483647, 2500000}};
    for (const auto& [requested, expected] : bitRates)
        EXPECT_EQ(mpeg4.ResolveVideoBitRate(requested, 0), expected) << requested;

    EXPECT_EQ(mpeg4.ResolveSize({0, 0}, {7680, 4320}), (FrameSize{7680, 4320}));
    EXPECT_EQ(mpeg4.ResolveFrameRate({0, 0}, {1000, 1}), (FrameRate{1000, 1}));
    // A listed value is allowed whatever the bounds say; a list-only setting has no bounds.
    EXPECT_TRUE(Video("vob.mpeg2").AllowsVideoBitRate(29040000));
    EXPECT_FALSE(Video("PSP.h264").AllowsFrameRate({25, 1}));
    EXPECT_FALSE(Audio("aac").AllowsAudioBitRate(std::int64_t{1} << 32 | 64000));
}

}  // namespace
}  // namespace pellumar
