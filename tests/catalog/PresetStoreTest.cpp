/*
 * Exercises reading and writing of the preset store through MediaCatalogue. Most tests write an
 * XML text to a temporary folder, build a catalogue from it and check the presets, defaults and
 * load result; several then save and read the file again. The later tests cover files that cannot
 * be used, a FIFO in place of a file and a write that fails midway. In those cases the catalogue
 * falls back to its built-in presets or the old file stays whole.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <csignal>

#include "catalog/MediaCatalogue.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

constexpr std::string_view kName = "Korvane Drennick";

// A store with one MP3 format element holding `presets`.
std::string Mp3Store(std::string_view presets, std::string_view formatDefault = "0")
{
    // The version 9.9 differs from the one the writer puts out, so tests using this text also show
    // that the reader accepts another version.
    return "<?xml version=\"1.0\"?><Presets Version=\"9.9\"><Factory Name=\"Korvane Drennick\" "
           "Default=\"1\"><Group Name=\"Audios\" Default=\"0\"><Format Name=\"MP3\" Default=\"" +
           std::string(formatDefault) + "\">" + std::string(presets) +
           "</Format></Group></Factory></Presets>";
}

// Favorite is "2" on purpose: any text but "0" and "1" would hide nothing, while this shows how a
// nonzero value is normalised on writing.
constexpr std::string_view kGoodMp3 =
    "<Preset Name=\"Mine\" Favorite=\"2\"><Audio Format=\"mp3\" Channels=\"1\" "
    "SampleRate=\"22050\" BitRate=\"64000\" Disable=\"0\"/></Preset>";

class PresetStore : public testing::Test {
protected:
    // Builds a catalogue whose per-user store holds `xml`.
    MediaCatalogue& Build(std::string_view xml)
    {
        // The second path in the build call, the fallback store, is left empty, so only this file
        // can supply presets.
        dir.Write("Presets.xml", xml);
        catalogue.BuildCatalogue({dir.File("Presets.xml"), {}});
        return catalogue;
    }

    std::vector<std::string> Names(std::string_view format)
    {
        std::vector<std::string> names;
        // The format has to exist, since the result of FindFormat is used without a check.
        for (const auto& preset : catalogue.FindFormat(format)->Presets())
            names.push_back(preset->settings().name.str());
        return names;
    }

    test::TempDir dir;
    MediaCatalogue catalogue{std::string(kName)};
};

TEST_F(PresetStore, NoFileGivesBuiltInsAndTheExitWritesThem)
{
    // The folders of this path do not exist yet, so saving has to create them too.
    catalogue.BuildCatalogue({dir.File("data/Korvane/Drennick/Presets.xml"), {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Missing);
    ASSERT_TRUE(catalogue.SavePresets());

    MediaCatalogue reread{std::string(kName)};
    reread.BuildCatalogue({dir.File("data/Korvane/Drennick/Presets.xml"), {}});
    EXPECT_EQ(reread.LoadResult(), PresetLoadResult::Loaded);
    // Comparing the generated XML covers all that the store holds, without going through the
    // fields one by one.
    EXPECT_EQ(PresetsToXml(reread), PresetsToXml(catalogue));
    // The total runs over all formats, so a preset lost or doubled in any of them changes it.
    std::size_t presets = 0;
    for (const OutputFormat* format : reread.Formats())
        presets += format->Presets().size();
    EXPECT_EQ(presets, 66u);
}

TEST_F(PresetStore, FallbackIsReadUntilAPerUserFileExists)
{
    const std::string fallback = dir.Write("program/Presets.xml", Mp3Store(kGoodMp3));
    // The per-user file is absent at this point, so the presets can come only from the fallback.
    catalogue.BuildCatalogue({dir.File("user/Presets.xml"), fallback});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{"Mine"});
    catalogue.SavePresets();
    // The save goes to the per-user path although the presets were read from the fallback.
    EXPECT_EQ(test::ReadAll(dir.File("user/Presets.xml")), PresetsToXml(catalogue));
    EXPECT_EQ(test::ReadAll(fallback), Mp3Store(kGoodMp3));  // never written
}

TEST_F(PresetStore, WrittenDocumentShape)
{
    Build(Mp3Store(kGoodMp3));
    const std::string xml = PresetsToXml(catalogue);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    // The input said 9.9; the writer puts in its own version instead of carrying over the one it
    // read.
    EXPECT_NE(xml.find("<Presets Version=\"1.0.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<Factory Name=\"Korvane Drennick\" Default=\"1\">"), std::string::npos);
    // Favourite "2" is written back as "1"; no Video element for an audio-only format.
    EXPECT_NE(xml.find("<Preset Name=\"Mine\" Favorite=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<Audio Format=\"mp3\" Channels=\"1\" SampleRate=\"22050\" "
                       "BitRate=\"64000\" Disable=\"0\"/>"),
              std::string::npos);
    // Formats the file does not mention keep an empty list (only their Custom preset).
    EXPECT_TRUE(catalogue.FindFormat("MP4")->Presets().empty());
    // An empty preset list gives a self-closing element, so "no presets" is stored and not
    // replaced by built-ins at the next start.
    EXPECT_NE(xml.find("<Format Name=\"MP4\" Default=\"0\"/>"), std::string::npos);
}

TEST_F(PresetStore, VideoElementsAndSpecialTextsRoundTrip)
{
    // The first preset has escaped characters, a numeric character reference and a fractional
    // frame rate; the second uses zeros and "Auto". Their Disable flags are set on opposite
    // streams, so a mix-up of the two would show.
    Build(R"(<Presets><Factory Name="Korvane Drennick"><Group Name="Videos">
        <Format Name="MP4" Default="1">
          <Preset Name="a &amp; &quot;b&quot; &lt;c&gt; &#xE4;" Favorite="0">
            <Audio Format="aac" Channels="2" SampleRate="44100" BitRate="128000" Disable="1"/>
            <Video Format="h264" Size="640x480" FrameRate="30000/1001" BitRate="900000" Disable="0"/>
          </Preset>
          <Preset Name="auto" Favorite="1">
            <Audio Format="aac" Channels="0" SampleRate="0" BitRate="0" Disable="0"/>
            <Video Format="mpeg4" Size="Auto" FrameRate="0/0" BitRate="0" Disable="1"/>
          </Preset>
        </Format></Group></Factory></Presets>)");
    const auto& presets = catalogue.FindFormat("MP4")->Presets();
    ASSERT_EQ(presets.size(), 2u);
    const PresetSettings& first = presets[0]->settings();
    // The reference &#xE4; arrives as the two UTF-8 bytes C3 A4.
    EXPECT_EQ(first.name.view(), "a & \"b\" <c> \xC3\xA4");
    // Only the audio flag is set: Favorite is "0" and the video element has Disable "0".
    EXPECT_EQ(first.flags, static_cast<std::uint32_t>(kAudioDisabled));
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.frameRateDen, 1001);
    EXPECT_EQ(presets[1]->settings().width, 0);  // "Auto" reads as 0x0
    EXPECT_EQ(presets[1]->settings().flags, static_cast<std::uint32_t>(kFavorite | kVideoDisabled));
    // Index 1 is valid because the format holds two presets.
    EXPECT_EQ(catalogue.FindFormat("MP4")->DefaultPreset(), 1);

    catalogue.SavePresets();
    MediaCatalogue reread{std::string(kName)};
    reread.BuildCatalogue({dir.File("Presets.xml"), {}});
    const auto mp4Element = [](const std::string& xml) {
        // Takes the text from the opening tag up to, but not including, the closing one. It relies
        // on the format having presets: a self-closing element has no closing tag, and the cut
        // would run on into a later format.
        const std::size_t start = xml.find("<Format Name=\"MP4\"");
        return xml.substr(start, xml.find("</Format>", start) - start);
    };
    EXPECT_EQ(mp4Element(PresetsToXml(reread)), mp4Element(PresetsToXml(catalogue)));
}

TEST_F(PresetStore, IncompleteOrUnresolvablePresetsAreDropped)
{
    // Each dropped preset differs from "kept" in one point: no Favorite, a video key without the
    // "3gp." prefix, a negative width, no Video element or no audio BitRate. "kept" has an extra
    // unknown element, which must not count against it. The unknown format and group at the end
    // are skipped as well.
    Build(R"(<Presets><Factory Name="Korvane Drennick"><Group Name="Devices">
        <Format Name="Mobile Phone - 3GP">
          <Preset Name="no favourite">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" BitRate="12200" Disable="0"/>
            <Video Format="3gp.h263" Size="176x144" FrameRate="15/1" BitRate="128000" Disable="0"/>
          </Preset>
          <Preset Name="mp4 key" Favorite="0">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" BitRate="12200" Disable="0"/>
            <Video Format="h263" Size="176x144" FrameRate="15/1" BitRate="128000" Disable="0"/>
          </Preset>
          <Preset Name="minus one" Favorite="0">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" BitRate="12200" Disable="0"/>
            <Video Format="3gp.h263" Size="-1x240" FrameRate="15/1" BitRate="128000" Disable="0"/>
          </Preset>
          <Preset Name="no video" Favorite="0">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" BitRate="12200" Disable="0"/>
          </Preset>
          <Preset Name="no bit rate" Favorite="0">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" Disable="0"/>
            <Video Format="3gp.h263" Size="176x144" FrameRate="15/1" BitRate="128000" Disable="0"/>
          </Preset>
          <Preset Name="kept" Favorite="0">
            <Audio Format="amr_nb" Channels="1" SampleRate="8000" BitRate="12200" Disable="0"/>
            <Video Format="3gp.h263" Size="176x144" FrameRate="15/1" BitRate="128000" Disable="0"/>
            <Unknown Thing="1"/>
          </Preset>
        </Format>
        <Format Name="No Such Format"><Preset Name="x" Favorite="0"/></Format>
      </Group><Group Name="Nope"/></Factory></Presets>)");
    // Dropping single presets does not make the store unusable, so no fallback to the built-ins
    // takes place.
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(Names("Mobile Phone - 3GP"), std::vector<std::string>{"kept"});
}

TEST_F(PresetStore, AudioOnlyFormatIgnoresVideoElement)
{
    // The Video element has an unknown key and lacks its other attributes. It would sink a preset
    // of a video format, but MP3 has no video and never looks at it.
    Build(
        Mp3Store("<Preset Name=\"v\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" "
                 "SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/><Video Format=\"zzz\"/>"
                 "</Preset>"));
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{"v"});
}

TEST_F(PresetStore, OutOfRangeDefaultsBecomeZero)
{
    // The group, format and preset defaults are each given too high a number. MP4 has a single
    // preset, so only 0 is valid there, and 7 is out of range.
    Build(R"(<Presets><Factory Name="Korvane Drennick" Default="4">
        <Group Name="Videos" Default="8"><Format Name="MP4" Default="7">
          <Preset Name="a" Favorite="0"><Audio Format="aac" Channels="2" SampleRate="44100"
            BitRate="128000" Disable="0"/><Video Format="mpeg4" Size="0x0" FrameRate="25/1"
            BitRate="0" Disable="0"/></Preset>
        </Format></Group>
        <Group Name="Audios" Default="7"/></Factory></Presets>)");
    EXPECT_EQ(catalogue.DefaultGroup(), 0);
    EXPECT_EQ(catalogue.Groups()[0]->DefaultFormat(), 0);
    // With eight formats the valid indexes are 0 to 7, so this is the highest one that is kept.
    EXPECT_EQ(catalogue.Groups()[1]->DefaultFormat(), 7);  // "Audios" has eight formats
    EXPECT_EQ(catalogue.FindFormat("MP4")->DefaultPreset(), 0);
}

TEST_F(PresetStore, DuplicateElementsAreReadTwice)
{
    // The second MP3 element adds to the first and does not replace it, and its Default wins. The
    // value 1 is valid only because two presets are present by then.
    Build(R"(<Presets><Factory Name="Korvane Drennick">
        <Group Name="Audios"><Format Name="MP3" Default="0">)" +
          std::string(kGoodMp3) + R"(</Format></Group>
        <Group Name="Audios"><Format Name="MP3" Default="1">)" +
          std::string(kGoodMp3) + R"(</Format></Group></Factory></Presets>)");
    EXPECT_EQ(Names("MP3"), (std::vector<std::string>{"Mine", "Mine"}));
    EXPECT_EQ(catalogue.FindFormat("MP3")->DefaultPreset(), 1);
}

TEST_F(PresetStore, LongNameIsCut)
{
    // Of the 100 characters, the first 63 remain; the preset is kept with the shorter name and not
    // dropped.
    const std::string name(100, 'x');
    Build(Mp3Store("<Preset Name=\"" + name +
                   "\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" "
                   "BitRate=\"128000\" Disable=\"0\"/></Preset>"));
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{name.substr(0, 63)});
}

// One store text that must be refused as a whole; the label also becomes part of the test's name.
struct UnusableCase {
    const char* what;
    std::string xml;
};

class UnusableStore : public testing::TestWithParam<UnusableCase> {};

// Runs once per case: the built-ins load, the save succeeds, and the refused text ends up
// unchanged in the .bak file.
TEST_P(UnusableStore, GivesBuiltInsAndIsKeptBesideTheNewStore)
{
    test::TempDir dir;
    const std::string path = dir.Write("Presets.xml", GetParam().xml);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Unusable);
    // Four is the number of built-in MP4 presets, which shows that the list was filled and not
    // left empty.
    EXPECT_EQ(catalogue.FindFormat("MP4")->Presets().size(), 4u);
    ASSERT_TRUE(catalogue.SavePresets());
    // The order of results matters: the new store takes over the path, and the old bytes must have
    // been moved aside before that.
    EXPECT_EQ(test::ReadAll(path), PresetsToXml(catalogue));
    EXPECT_EQ(test::ReadAll(path + ".bak"), GetParam().xml);
}

// The 120 characters of the truncated case end inside the Group tag. The other cases parse or fail
// at different depths: no XML at all, a wrong root, a missing factory, a factory without a name,
// and names that do not match. The last one shows that the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStore,
    testing::Values(
        UnusableCase{"truncated", Mp3Store(kGoodMp3).substr(0, 120)},
        UnusableCase{"not xml", "\x01\x02 binary junk \xff"}, UnusableCase{"empty", ""},
        UnusableCase{"other root", "<Other><Factory Name=\"Korvane Drennick\"/></Other>"},
        UnusableCase{"no factory", "<Presets/>"},
        UnusableCase{"no name", "<Presets><Factory/></Presets>"},
        UnusableCase{"foreign", "<Presets><Factory Name=\"Someone Else\"/></Presets>"},
        UnusableCase{"case differs", "<Presets><Factory Name=\"korvane drennick\"/></Presets>"}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest allows only letters, digits and underscores in parameter names, so the spaces
        // are replaced.
        for (char& c : name) {
            if (c == ' ')
                c = '_';
        }
        return name;
    });

TEST(PresetStoreFile, FifoIsRefusedWithoutBlocking)
{
    test::TempDir dir;
    const std::string path = dir.File("Presets.xml");
    // Opening a FIFO for reading normally blocks until a writer appears. There is none here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Unusable);
    // Being refused has the same effect as a damaged file: the four built-in MP3 presets are
    // there.
    EXPECT_EQ(catalogue.FindFormat("MP3")->Presets().size(), 4u);
}

TEST(PresetStoreFile, FullDiskLeavesTheOldStoreWhole)
{
    test::TempDir dir;
    const std::string path = dir.Write("Presets.xml", "old store");
    MediaCatalogue catalogue{std::string(kName)};
    // This file does not exist, so the catalogue holds the built-ins, whose XML is well over the
    // limit set below.
    catalogue.BuildCatalogue({dir.File("other.xml"), {}});

    // A file-size limit makes every write past 1 KiB fail, as a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process; with the signal ignored, the write returns an error
    // that WritePresets can report.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept for later, so the limit is lifted again before any check runs or the test
    // framework writes output.
    const bool written = WritePresets(catalogue, path);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(test::ReadAll(path), "old store");
    // The one file left is the old store: other.xml was never saved, and no partly written file
    // may remain beside it.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace pellumar
