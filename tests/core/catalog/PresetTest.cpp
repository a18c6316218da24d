#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalog/OutputFormat.h"
#include "core/catalog/PresetRef.h"
#include "core/engine/ConversionItem.h"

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

// The presets manager's OK and the store's merge replace a format's whole preset list; an item
// that kept a preset of the old list from its last run must find none, not a freed one.
TEST(PresetRef, ReadsNullOnceThePresetIsGone)
{
    OutputFormat mp4(Row("MP4"));
    mp4.LoadFactoryPresets();
    Preset* first = mp4.Presets().front().get();
    ConversionItem item;
    EXPECT_EQ(item.preset, nullptr);
    item.preset = first;
    const ConversionItem copied = item;  // copying an item keeps the reference
    EXPECT_EQ(item.preset, first);
    EXPECT_EQ(copied.preset->settings().name.str(), "MPEG-4 Format");
    PresetRef custom = &mp4.CustomPreset();

    // A copy of a preset is another preset, with a lifetime of its own.
    std::unique_ptr<Preset> copy = first->Copy();
    PresetRef toCopy = copy.get();
    Preset assigned(mp4);
    PresetRef toAssigned = &assigned;
    assigned = *copy;  // the target stays the same object
    copy.reset();
    EXPECT_EQ(toCopy, nullptr);
    EXPECT_EQ(toAssigned, &assigned);
    EXPECT_EQ(item.preset, first);

    // The list replaced by copies, as the manager's OK does.
    std::vector<std::unique_ptr<Preset>> copies;
    for (const auto& preset : mp4.Presets())
        copies.push_back(preset->Copy());
    mp4.Presets() = std::move(copies);
    EXPECT_EQ(item.preset, nullptr);
    EXPECT_FALSE(item.preset != nullptr);
    EXPECT_EQ(copied.preset.Get(), nullptr);
    EXPECT_EQ(custom, &mp4.CustomPreset());  // the Custom preset belongs to the format

    // Reset All gives the built-in presets anew.
    item.preset = mp4.Presets()[1].get();
    mp4.LoadFactoryPresets();
    EXPECT_EQ(item.preset, nullptr);
}

std::vector<std::string> Names(const OutputFormat& format)
{
    std::vector<std::string> names;
    for (const auto& preset : format.Presets())
        names.push_back(preset->settings().name.str());
    return names;
}

// What the output page remembers of a format follows the preset by its name through a reorder
// or an edit of the list; a name no preset has any more leaves the position, and "Custom"
// stays "Custom" however long the list becomes.
TEST(OutputFormat, TheRememberedPresetFollowsItsName)
{
    OutputFormat mp4(Row("MP4"));
    const auto reset = [&mp4] { mp4.LoadFactoryPresets(); };
    const auto reverse = [&mp4] { std::reverse(mp4.Presets().begin(), mp4.Presets().end()); };
    const auto removeThird = [&mp4] { mp4.Presets().erase(mp4.Presets().begin() + 2); };
    const auto addCopies = [&mp4] {
        mp4.Presets().push_back(mp4.Presets().front()->Copy());
        mp4.Presets().push_back(mp4.Presets().front()->Copy());
    };
    const auto renameThird = [&mp4] {
        PresetSettings settings = mp4.Presets()[2]->settings();
        settings.name = "Renamed";
        mp4.Presets()[2]->InitFromSettings(settings);
    };
    struct Case {
        const char* name;
        int chosen;
        std::function<void()> change;
        int remembered;
    };
    const std::vector<Case> cases = {
        {"unchanged", 2, [] {}, 2},
        {"reversed", 2, reverse, 1},                // "H.263 Format" now second of four
        {"its preset deleted", 2, removeThird, 2},  // the position is all that is left
        {"renamed", 2, renameThird, 2},
        {"Custom, two presets more", 4, addCopies, 6},
        {"a second preset of the name", 0, addCopies, 0},  // the remembered one wins
        {"the default", -1, reverse, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ASSERT_EQ(Names(mp4), (std::vector<std::string>{"MPEG-4 Format", "H.264 Format",
                                                        "H.263 Format", "XviD Format"}));
        mp4.SetCurrentPreset(c.chosen);
        c.change();
        EXPECT_EQ(mp4.CurrentPreset(), c.remembered);
    }
    // The first of two presets of the name, when the remembered position holds another.
    reset();
    mp4.SetCurrentPreset(1);
    mp4.Presets().insert(mp4.Presets().begin(), mp4.Presets()[1]->Copy());
    EXPECT_EQ(mp4.CurrentPreset(), 0);
    EXPECT_EQ(mp4.CurrentPresetName(), "H.264 Format");
}

}  // namespace
}  // namespace pellumar
