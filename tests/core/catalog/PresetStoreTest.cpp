/*
 * Checks how a catalogue reads its preset store and what it writes back. BuildCatalogue takes the
 * store's path, a fallback path and a mark for a path the user chose; it loads the presets or
 * falls back to the built-in ones, and leaves a load result and a notice. The tests then look at
 * the formats in memory, or edit them and call SavePresets, and compare the file with PresetsToXml
 * or read it into a second catalogue. Parameterised suites put damaged stores, foreign files,
 * other kinds of nodes and extreme numbers at the path. Where something must stay untouched, a
 * snapshot taken beforehand is compared afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/FileNode.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// A store's factory must carry exactly this name to be read; the unusable cases below include one
// that differs only in case.
constexpr std::string_view kName = "Korvane Drennick";

// A store with one MP3 format element holding `presets`.
std::string Mp3Store(std::string_view presets, std::string_view formatDefault = "0")
{
    // The version differs from the "1.0.0" the writer puts out, and the store still loads. The
    // format's default is passed as text so that a test can give a number no index type would
    // hold.
    return "<?xml version=\"1.0\"?><Presets Version=\"9.9\"><Factory Name=\"Korvane Drennick\" "
           "Default=\"1\"><Group Name=\"Audios\" Default=\"0\"><Format Name=\"MP3\" Default=\"" +
           std::string(formatDefault) + "\">" + std::string(presets) +
           "</Format></Group></Factory></Presets>";
}

// Valid, but not as the program would write it: a favourite of "2" is written back as "1". That
// lets a test tell an untouched file from a rewritten one.
constexpr std::string_view kGoodMp3 =
    "<Preset Name=\"Mine\" Favorite=\"2\"><Audio Format=\"mp3\" Channels=\"1\" "
    "SampleRate=\"22050\" BitRate=\"64000\" Disable=\"0\"/></Preset>";

using test::Age;
using test::Entries;
using test::Look;
using test::Node;

// Holds one catalogue and a folder for its store. A test either calls Build with a document or
// builds the catalogue itself when the paths matter.
class PresetStore : public testing::Test {
protected:
    // Builds a catalogue whose per-user store holds `xml`.
    MediaCatalogue& Build(std::string_view xml)
    {
        // The file has to exist before BuildCatalogue, which reads it during the call.
        dir.Write("Presets.xml", xml);
        catalogue.BuildCatalogue({dir.File("Presets.xml"), {}});
        return catalogue;
    }

    std::vector<std::string> Names(std::string_view format)
    {
        // Gathers the names in list order, so a comparison also catches reordering. The format
        // must exist in the catalogue.
        std::vector<std::string> names;
        for (const auto& preset : catalogue.FindFormat(format)->Presets())
            names.push_back(preset->settings().name.str());
        return names;
    }

    test::TempDir dir;
    MediaCatalogue catalogue{std::string(kName)};
};

TEST_F(PresetStore, NoFileGivesBuiltInsAndTheExitWritesThem)
{
    // None of the folders in this path exists yet, so the save below has to create them as well as
    // the file.
    catalogue.BuildCatalogue({dir.File("data/Korvane/Drennick/Presets.xml"), {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Missing);
    ASSERT_TRUE(catalogue.SavePresets());

    MediaCatalogue reread{std::string(kName)};
    reread.BuildCatalogue({dir.File("data/Korvane/Drennick/Presets.xml"), {}});
    EXPECT_EQ(reread.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(PresetsToXml(reread), PresetsToXml(catalogue));
    // The four described categories hold their 66 presets; "Modern" follows with its own.
    std::size_t presets = 0;
    // Only the first four groups are counted against a fixed number. The fifth is compared with
    // what its formats produce as factory presets, so it can grow without touching this test.
    for (std::size_t group = 0; group < 4; ++group) {
        for (const auto& format : reread.Groups()[group]->Formats())
            presets += format->Presets().size();
    }
    EXPECT_EQ(presets, 66u);
    EXPECT_EQ(reread.Groups()[4]->Name(), "Modern");
    for (const auto& format : reread.Groups()[4]->Formats())
        EXPECT_EQ(format->Presets().size(), format->MakeFactoryPresets().size());
}

TEST_F(PresetStore, FallbackIsReadUntilAPerUserFileExists)
{
    const std::string fallback = dir.Write("program/Presets.xml", Mp3Store(kGoodMp3));
    catalogue.BuildCatalogue({dir.File("user/Presets.xml"), fallback});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{"Mine"});
    // Nothing was edited since loading, yet the file is written, because the presets came from the
    // fallback and the per-user store does not exist yet.
    catalogue.SavePresets();
    EXPECT_EQ(test::ReadAll(dir.File("user/Presets.xml")), PresetsToXml(catalogue));
    EXPECT_EQ(test::ReadAll(fallback), Mp3Store(kGoodMp3));  // never written
}

TEST_F(PresetStore, WrittenDocumentShape)
{
    Build(Mp3Store(kGoodMp3));
    const std::string xml = PresetsToXml(catalogue);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the document begins with the declaration.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>", 0), 0u);
    // The writer puts its own version here, not the "9.9" it read.
    EXPECT_NE(xml.find("<Presets Version=\"1.0.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<Factory Name=\"Korvane Drennick\" Default=\"1\">"), std::string::npos);
    // Favourite "2" is written back as "1"; no Video element for an audio-only format.
    EXPECT_NE(xml.find("<Preset Name=\"Mine\" Favorite=\"1\">"), std::string::npos);
    EXPECT_NE(xml.find("<Audio Format=\"mp3\" Channels=\"1\" SampleRate=\"22050\" "
                       "BitRate=\"64000\" Disable=\"0\"/>"),
              std::string::npos);
    // Formats the file does not mention keep an empty list (only their Custom preset).
    EXPECT_TRUE(catalogue.FindFormat("MP4")->Presets().empty());
    // A format without presets is written as an empty element with its default, so the next read
    // finds it mentioned and empty.
    EXPECT_NE(xml.find("<Format Name=\"MP4\" Default=\"0\"/>"), std::string::npos);
}

TEST_F(PresetStore, VideoElementsAndSpecialTextsRoundTrip)
{
    // The first preset holds escaped characters, a character reference and a fractional frame
    // rate; the second holds the zero and "Auto" forms. Each disables a different stream, so
    // swapped flags would show.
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
    // The reference for U+00E4 arrives as its two UTF-8 bytes, C3 A4.
    EXPECT_EQ(first.name.view(), "a & \"b\" <c> \xC3\xA4");
    EXPECT_EQ(first.flags, static_cast<std::uint32_t>(kAudioDisabled));
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.frameRateDen, 1001);
    EXPECT_EQ(presets[1]->settings().width, 0);  // "Auto" reads as 0x0
    EXPECT_EQ(presets[1]->settings().flags, static_cast<std::uint32_t>(kFavorite | kVideoDisabled));
    EXPECT_EQ(catalogue.FindFormat("MP4")->DefaultPreset(), 1);

    catalogue.SavePresets();
    MediaCatalogue reread{std::string(kName)};
    reread.BuildCatalogue({dir.File("Presets.xml"), {}});
    // Cuts out the MP4 element from its opening tag up to the next closing tag. This works because
    // MP4 has presets here; an empty format is written without a closing tag, and the cut would
    // run on into a later one.
    const auto mp4Element = [](const std::string& xml) {
        const std::size_t start = xml.find("<Format Name=\"MP4\"");
        return xml.substr(start, xml.find("</Format>", start) - start);
    };
    EXPECT_EQ(mp4Element(PresetsToXml(reread)), mp4Element(PresetsToXml(catalogue)));
}

TEST_F(PresetStore, IncompleteOrUnresolvablePresetsAreDropped)
{
    // Each of the first five presets fails in one way: no Favorite attribute, the video key "h263"
    // where this format has "3gp.h263", a width of -1, no Video element, and no audio BitRate. The
    // last is complete, and its unknown child element does not count against it.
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
    // Dropped presets, an unknown format and an unknown group do not make the store unusable; the
    // rest of it is still read.
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(Names("Mobile Phone - 3GP"), std::vector<std::string>{"kept"});
}

TEST_F(PresetStore, AudioOnlyFormatIgnoresVideoElement)
{
    // The video key "zzz" resolves to nothing and the element lacks its other attributes. In a
    // format with video that would drop the preset; here the element is not consulted.
    Build(
        Mp3Store("<Preset Name=\"v\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" "
                 "SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/><Video Format=\"zzz\"/>"
                 "</Preset>"));
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{"v"});
}

TEST_F(PresetStore, OutOfRangeDefaultsBecomeZero)
{
    // The groups run from 0 to 4, so a factory default of 5 is just past the end. MP4 has one
    // preset, so its default of 7 is out of range too, while the same 7 is the last valid index in
    // "Audios".
    Build(R"(<Presets><Factory Name="Korvane Drennick" Default="5">
        <Group Name="Videos" Default="8"><Format Name="MP4" Default="7">
          <Preset Name="a" Favorite="0"><Audio Format="aac" Channels="2" SampleRate="44100"
            BitRate="128000" Disable="0"/><Video Format="mpeg4" Size="0x0" FrameRate="25/1"
            BitRate="0" Disable="0"/></Preset>
        </Format></Group>
        <Group Name="Audios" Default="7"/></Factory></Presets>)");
    EXPECT_EQ(catalogue.DefaultGroup(), 0);
    EXPECT_EQ(catalogue.Groups()[0]->DefaultFormat(), 0);
    EXPECT_EQ(catalogue.Groups()[1]->DefaultFormat(), 7);  // "Audios" has eight formats
    EXPECT_EQ(catalogue.FindFormat("MP4")->DefaultPreset(), 0);
}

TEST_F(PresetStore, DuplicateElementsAreReadTwice)
{
    Build(R"(<Presets><Factory Name="Korvane Drennick">
        <Group Name="Audios"><Format Name="MP3" Default="0">)" +
          std::string(kGoodMp3) + R"(</Format></Group>
        <Group Name="Audios"><Format Name="MP3" Default="1">)" +
          std::string(kGoodMp3) + R"(</Format></Group></Factory></Presets>)");
    // Both elements add to the same format, so the list holds the preset twice instead of the
    // second replacing the first.
    EXPECT_EQ(Names("MP3"), (std::vector<std::string>{"Mine", "Mine"}));
    // The later element's default stands. Index 1 is valid only because the list already has both
    // presets by then.
    EXPECT_EQ(catalogue.FindFormat("MP3")->DefaultPreset(), 1);
}

TEST_F(PresetStore, LongNameIsCut)
{
    const std::string name(100, 'x');
    Build(Mp3Store("<Preset Name=\"" + name +
                   "\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" "
                   "BitRate=\"128000\" Disable=\"0\"/></Preset>"));
    // Of the 100 characters the first 63 are kept; the preset is shortened, not dropped.
    EXPECT_EQ(Names("MP3"), std::vector<std::string>{name.substr(0, 63)});
}

// The store of a program without the "Modern" category: what today's writer makes of the
// described catalogue, without the "Modern" group.
std::string StoreWithoutModern(const MediaCatalogue& catalogue)
{
    std::string xml = PresetsToXml(catalogue);
    const std::size_t start = xml.find("<Group Name=\"Modern\"");
    const std::size_t end = xml.find("</Group>", start);
    // A missing group gives an empty string, which the caller's assertion catches before the test
    // compares anything.
    if (start == std::string::npos || end == std::string::npos)
        return {};
    // The end position is where the closing tag begins, so its length is added to remove the tag
    // along with the rest of the group.
    xml.erase(start, end + std::string_view("</Group>").size() - start);
    return xml;
}

// A store written before "Modern" existed reads unchanged: the described formats exactly as
// written, the formats of today with their built-in presets; written back, the described part
// is byte for byte what the old store held.
TEST_F(PresetStore, StoreWithoutModernReadsUnchanged)
{
    MediaCatalogue source{std::string(kName)};
    source.BuildCatalogue({dir.File("none/Presets.xml"), {}});
    // A favourite, a format default and a group default are moved away from their usual values, so
    // the comparison below would notice if reading reset any of them.
    source.FindFormat("MP3")->Presets()[1]->SetFavorite(true);
    source.FindFormat("FLV")->SetDefaultPreset(4);
    source.SetDefaultGroup(2);
    const std::string old = StoreWithoutModern(source);
    ASSERT_FALSE(old.empty());
    // No described preset carries the new attributes.
    EXPECT_EQ(old.find(" Quality=\""), std::string::npos);
    EXPECT_EQ(old.find(" Speed=\""), std::string::npos);

    Build(old);
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    EXPECT_EQ(StoreWithoutModern(catalogue), old);
    EXPECT_TRUE(catalogue.FindFormat("MP3")->Presets()[1]->IsFavorite());
    EXPECT_EQ(catalogue.FindFormat("FLV")->DefaultPreset(), 4);
    EXPECT_EQ(catalogue.DefaultGroup(), 2);
    // The group is missing from the store altogether, and its formats keep their built-in presets.
    // That differs from a described format the file leaves out, which ends up with an empty list.
    for (const auto& format : catalogue.Groups()[4]->Formats()) {
        SCOPED_TRACE(format->DisplayName());
        const auto builtIns = format->MakeFactoryPresets();
        ASSERT_EQ(format->Presets().size(), builtIns.size());
        for (std::size_t i = 0; i < builtIns.size(); ++i) {
            EXPECT_TRUE(SettingsEqual(*format->Presets()[i], *builtIns[i]));
            EXPECT_EQ(format->Presets()[i]->settings().name, builtIns[i]->settings().name);
        }
    }
}

// Quality, speed and 10 bits are written only for the codecs that have them and read back;
// a "Video" element without them reads as "Off" and "not set".
TEST_F(PresetStore, QualitySpeedAndDepthRoundTrip)
{
    // "tuned" has all three attributes, "plain" has none, and "odd" has values that cannot be
    // used. The defaults also point at the fifth group and its second format, so those indices are
    // covered as well.
    Build(R"(<Presets><Factory Name="Korvane Drennick" Default="4"><Group Name="Modern" Default="1">
        <Format Name="MP4 - H.265" Default="1">
          <Preset Name="tuned" Favorite="1">
            <Audio Format="aac" Channels="2" SampleRate="0" BitRate="160000" Disable="0"/>
            <Video Format="h265" Size="1280x720" FrameRate="0/0" BitRate="2016000" Disable="0"
                   Quality="24" Speed="8" TenBit="1"/>
          </Preset>
          <Preset Name="plain" Favorite="0">
            <Audio Format="aac" Channels="2" SampleRate="0" BitRate="160000" Disable="0"/>
            <Video Format="h265" Size="0x0" FrameRate="0/0" BitRate="3024000" Disable="0"/>
          </Preset>
        </Format>
        <Format Name="WebM - VP9">
          <Preset Name="odd" Favorite="0">
            <Audio Format="opus" Channels="2" SampleRate="48000" BitRate="64000" Disable="0"/>
            <Video Format="vp9" Size="0x0" FrameRate="0/0" BitRate="0" Disable="0"
                   Quality="-3" Speed="99999999999" TenBit="1"/>
          </Preset>
        </Format></Group></Factory></Presets>)");
    EXPECT_EQ(catalogue.DefaultGroup(), 4);
    EXPECT_EQ(catalogue.Groups()[4]->DefaultFormat(), 1);
    const auto& presets = catalogue.FindFormat("MP4 - H.265")->Presets();
    ASSERT_EQ(presets.size(), 2u);
    const PresetSettings& tuned = presets[0]->settings();
    EXPECT_EQ(tuned.quality, 24);
    EXPECT_EQ(tuned.speed, 8);
    EXPECT_EQ(tuned.flags, static_cast<std::uint32_t>(kFavorite | kTenBit));
    const PresetSettings& plain = presets[1]->settings();
    // Zero is what a missing attribute reads as. It is not replaced by the codec's default, unlike
    // the unusable numbers in "odd".
    EXPECT_EQ(plain.quality, 0);
    EXPECT_EQ(plain.speed, 0);
    EXPECT_EQ(plain.flags, 0u);
    // Numbers that cannot stand take the codec's defaults; VP9 has no 10 bits.
    const PresetSettings& odd = catalogue.FindFormat("WebM - VP9")->Presets()[0]->settings();
    // A quality of -3 becomes 31 and a speed of 99999999999 becomes 4, while the rest of the
    // preset is kept.
    EXPECT_EQ(odd.quality, 31);
    EXPECT_EQ(odd.speed, 4);
    EXPECT_EQ(odd.flags & kTenBit, 0u);

    const std::string xml = PresetsToXml(catalogue);
    EXPECT_NE(xml.find("<Video Format=\"h265\" Size=\"1280x720\" FrameRate=\"0/0\" "
                       "BitRate=\"2016000\" Disable=\"0\" Quality=\"24\" Speed=\"8\" "
                       "TenBit=\"1\"/>"),
              std::string::npos);
    // The searched text closes the element straight after Speed, so a TenBit attribute written for
    // VP9 would make it fail.
    EXPECT_NE(xml.find("<Video Format=\"vp9\" Size=\"0x0\" FrameRate=\"0/0\" BitRate=\"0\" "
                       "Disable=\"0\" Quality=\"31\" Speed=\"4\"/>"),
              std::string::npos);

    catalogue.SavePresets();
    MediaCatalogue reread{std::string(kName)};
    reread.BuildCatalogue({dir.File("Presets.xml"), {}});
    // The repaired values are what was written, so a second reading changes nothing more.
    EXPECT_EQ(PresetsToXml(reread), xml);
    const PresetSettings& back = reread.FindFormat("MP4 - H.265")->Presets()[0]->settings();
    EXPECT_EQ(back.quality, 24);
    EXPECT_EQ(back.speed, 8);
    EXPECT_EQ(back.flags, tuned.flags);
}

// A file at the store's path from which no presets of this program can be read.
struct UnusableCase {
    const char* what;
    // A std::string because one case contains zero bytes, at which a C string would end; that case
    // passes its length of 24 explicitly.
    std::string xml;
};

class UnusableStore : public testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableStore, GivesBuiltInsAndIsKeptBesideTheNewStore)
{
    test::TempDir dir;
    const std::string path = dir.Write("Presets.xml", GetParam().xml);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Unusable);
    // Four is the number of built-in MP4 presets, so nothing was taken from the file.
    EXPECT_EQ(catalogue.FindFormat("MP4")->Presets().size(), 4u);
    // Set aside at once, and the user is told where it went.
    EXPECT_EQ(test::ReadAll(path + ".bak"), GetParam().xml);
    const std::string& notice = catalogue.StoreCheck().notice;
    EXPECT_NE(notice.find("'" + path + "'"), std::string::npos) << notice;
    EXPECT_NE(notice.find("renamed to '" + path + ".bak'"), std::string::npos) << notice;
    // With the damaged file already renamed, the save finds the path free. It writes a new store
    // there, and the backup must still hold the old bytes afterwards.
    ASSERT_TRUE(catalogue.SavePresets());
    EXPECT_EQ(test::ReadAll(path), PresetsToXml(catalogue));
    EXPECT_EQ(test::ReadAll(path + ".bak"), GetParam().xml);
}

// The truncated case is cut inside the opening Group tag, after the matching factory name, so a
// right name alone does not make a store usable. The last five cases are well-formed XML that
// fails on the root, on a missing factory or on the factory's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStore,
    testing::Values(
        UnusableCase{"truncated", Mp3Store(kGoodMp3).substr(0, 120)},
        UnusableCase{"not xml", "\x01\x02 binary junk \xff"},
        UnusableCase{"video bytes", std::string("\0\0\0\x18"
                                                "ftypmp42\0\0\0\0mp42isom",
                                                24)},
        UnusableCase{"other root", "<Other><Factory Name=\"Korvane Drennick\"/></Other>"},
        UnusableCase{"no factory", "<Presets/>"},
        UnusableCase{"no name", "<Presets><Factory/></Presets>"},
        UnusableCase{"foreign", "<Presets><Factory Name=\"Someone Else\"/></Presets>"},
        UnusableCase{"case differs", "<Presets><Factory Name=\"korvane drennick\"/></Presets>"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "not
        // xml" becomes "not_xml".
        std::string name = info.param.what;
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
    // A plain open for reading on a FIFO waits for a writer. None ever comes here, so code that
    // opened it that way would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::NotAFile);
    EXPECT_EQ(catalogue.FindFormat("MP3")->Presets().size(), 4u);
    // Neither renamed nor replaced at exit.
    EXPECT_FALSE(catalogue.SavePresets());
    struct stat info {};
    // lstat looks at the node itself, so a link left in its place would not pass for the FIFO.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Neither a backup nor a lock file has appeared beside it.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"Presets.xml"});
}

TEST(PresetStoreFile, FullDiskLeavesTheOldStoreWhole)
{
    test::TempDir dir;
    const std::string oldStore = Mp3Store(kGoodMp3);
    const std::string path = dir.Write("Presets.xml", oldStore);
    MediaCatalogue catalogue{std::string(kName)};
    // Built from a path that does not exist, so the catalogue holds the full built-in set, whose
    // document is well beyond the limit set below.
    catalogue.BuildCatalogue({dir.File("other.xml"), {}});

    // A file-size limit makes every write past 1 KiB fail, as a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. With SIGXFSZ
    // ignored, a write past the limit fails with an error instead of ending the process.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const PresetWriteResult written = WritePresets(catalogue, path);
    // Restored before the first check, so that neither a failure report nor a later test runs into
    // the limit.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(written, PresetWriteResult::Failed);
    EXPECT_EQ(test::ReadAll(path), oldStore);
    // The old store is the only file listed: the unfinished output was not left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files).size(), 1);
}

// Something at the store's path that is not a presets store; `make` puts it at `path` and may
// use the folder for a link's target. Returns false when this machine cannot make it.
struct Occupant {
    const char* what;
    // Works by side effect and reports success, so a test can skip itself where the machine
    // refuses.
    std::function<bool(const test::TempDir& dir, const std::string& path)> make;
};

// Used by both the chosen-store and the per-user suite, since neither kind of store may touch
// something that is not a regular file.
const Occupant kNotAFile[] = {
    {"fifo",
     [](const test::TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
    {"link to fifo",
     [](const test::TempDir& dir, const std::string& p) {
         const std::string fifo = dir.File("fifo");
         return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), p.c_str()) == 0;
     }},
    // A node of its own for the null device: harmless to replace, unlike /dev/null itself.
    {"device",
     [](const test::TempDir&, const std::string& p) {
         // Creating a device node usually needs privileges; without them mknod fails and the test
         // is skipped.
         return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     }},
    {"folder",
     [](const test::TempDir&, const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
    {"link to nothing",
     [](const test::TempDir& dir, const std::string& p) {
         // The link's target is never created. The path itself is occupied all the same, so it
         // must not be taken for a store that is merely missing.
         return symlink(dir.File("nothing").c_str(), p.c_str()) == 0;
     }},
};

// Regular files with foreign content. Only the chosen-store suite uses them, because at the
// per-user path such a file is renamed to a ".bak" instead of being left alone.
const Occupant kForeignFile[] = {
    {"video bytes",
     [](const test::TempDir& dir, const std::string& p) {
         // Write takes a name relative to the folder, so only the last part of the full path is
         // passed on.
         dir.Write(std::filesystem::path(p).filename().string(),
                   std::string("\0\0\0\x18"
                               "ftypmp42\0\0\0\0mp42isom",
                               24));
         return true;
     }},
    {"another program's store",
     [](const test::TempDir& dir, const std::string& p) {
         dir.Write(std::filesystem::path(p).filename().string(),
                   "<Presets><Factory Name=\"Someone Else\"/></Presets>");
         return true;
     }},
    {"link to a text file",
     [](const test::TempDir& dir, const std::string& p) {
         // Write returns the full path of the file it made, which becomes the link's target.
         return symlink(dir.Write("notes.txt", "shopping list").c_str(), p.c_str()) == 0;
     }},
};

void PrintTo(const Occupant& occupant, std::ostream* out)
{
    *out << occupant.what;
}

std::string OccupantName(const testing::TestParamInfo<Occupant>& info)
{
    // Turns every other character into an underscore, apostrophes included, to satisfy
    // GoogleTest's rule for names. The cast matters because isalnum is undefined for negative char
    // values.
    std::string name = info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

class ChosenStore : public testing::TestWithParam<Occupant> {};

// A store the user names is never read, renamed or replaced when it is not a presets store.
TEST_P(ChosenStore, IsRefusedAndLeftAsItIs)
{
    test::TempDir dir;
    const std::string path = dir.File("chosen.xml");
    if (!GetParam().make(dir, path))
        GTEST_SKIP() << "cannot make a " << GetParam().what << " here";
    // Both snapshots are taken before the catalogue sees the path, so a change made while reading
    // shows as well as one made while saving.
    const Node before = Look(path);
    const std::set<std::string> entries = Entries(dir.Path());

    MediaCatalogue catalogue{std::string(kName)};
    // The third value marks the path as the user's own choice, which turns an unfit file into a
    // refusal instead of a rename.
    catalogue.BuildCatalogue({path, {}, true});
    EXPECT_TRUE(catalogue.StoreRefused());
    EXPECT_NE(catalogue.StoreCheck().notice.find("'" + path + "'"), std::string::npos);
    EXPECT_EQ(catalogue.FindFormat("MP4")->Presets().size(), 4u);
    EXPECT_FALSE(catalogue.SavePresets());
    // Writing to the path directly is refused as well, so the protection does not depend on the
    // catalogue remembering its load.
    EXPECT_EQ(WritePresets(catalogue, path), PresetWriteResult::Refused);

    EXPECT_EQ(Look(path), before);
    EXPECT_EQ(Entries(dir.Path()), entries);  // no ".bak", no temporary file
}

INSTANTIATE_TEST_SUITE_P(NotAFile, ChosenStore, testing::ValuesIn(kNotAFile), OccupantName);
INSTANTIATE_TEST_SUITE_P(ForeignFile, ChosenStore, testing::ValuesIn(kForeignFile), OccupantName);

class PerUserStore : public testing::TestWithParam<Occupant> {};

// The per-user store's ".bak" rule is for files; anything else there is left alone, and said.
TEST_P(PerUserStore, ThatIsNoFileIsLeftAsItIs)
{
    test::TempDir dir;
    const std::string path = dir.File("Presets.xml");
    if (!GetParam().make(dir, path))
        GTEST_SKIP() << "cannot make a " << GetParam().what << " here";
    const Node before = Look(path);
    const std::set<std::string> entries = Entries(dir.Path());

    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::NotAFile);
    // Refusal is kept for a store the user chose. Here the result is NotAFile, but saving is
    // blocked just the same.
    EXPECT_FALSE(catalogue.StoreRefused());
    const std::string& notice = catalogue.StoreCheck().notice;
    EXPECT_NE(notice.find("'" + path + "'"), std::string::npos) << notice;
    EXPECT_NE(notice.find("left as it is"), std::string::npos) << notice;
    EXPECT_FALSE(catalogue.SavePresets());

    // The node and the folder's entries must both match: the first shows it was not replaced, the
    // second that nothing was added or renamed.
    EXPECT_EQ(Look(path), before);
    EXPECT_EQ(Entries(dir.Path()), entries);
}

INSTANTIATE_TEST_SUITE_P(NotAFile, PerUserStore, testing::ValuesIn(kNotAFile), OccupantName);

TEST(PresetStoreFile, AnEarlierBackupIsNeverReplaced)
{
    test::TempDir dir;
    const std::string path = dir.Write("Presets.xml", "damaged again");
    dir.Write("Presets.xml.bak", "damaged first");
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    EXPECT_EQ(test::ReadAll(path + ".bak"), "damaged first");
    // With ".bak" taken, the damaged file goes to the next free name, ".bak.1". The notice has to
    // give that name, or the user would look in the older backup.
    EXPECT_EQ(test::ReadAll(path + ".bak.1"), "damaged again");
    EXPECT_NE(catalogue.StoreCheck().notice.find(path + ".bak.1"), std::string::npos);
}

TEST(PresetStoreFile, EmptyFileIsNoStoreYet)
{
    test::TempDir dir;
    const std::string path = dir.Write("chosen.xml", "");
    MediaCatalogue catalogue{std::string(kName)};
    // Marked as chosen by the user, and still accepted: an empty file has nothing to lose, so it
    // counts as missing instead of refused.
    catalogue.BuildCatalogue({path, {}, true});
    EXPECT_EQ(catalogue.LoadResult(), PresetLoadResult::Missing);
    EXPECT_FALSE(catalogue.StoreRefused());
    EXPECT_TRUE(catalogue.StoreCheck().notice.empty());
    ASSERT_TRUE(catalogue.SavePresets());
    EXPECT_EQ(test::ReadAll(path), PresetsToXml(catalogue));
    // The write took the store's lock, whose file stays.
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"chosen.xml", "chosen.xml.lock"}));
    // Saving elsewhere: onto an empty file, a store, or nothing yet.
    dir.Write("empty.xml", "");
    // By now "chosen.xml" holds the store saved above, so the loop covers an empty file, an
    // existing store and a free path in that order.
    for (const char* name : {"empty.xml", "chosen.xml", "new.xml"})
        EXPECT_EQ(WritePresets(catalogue, dir.File(name)), PresetWriteResult::Written) << name;
}

TEST(PresetStoreFile, UnchangedCatalogueLeavesTheFileAlone)
{
    test::TempDir dir;
    // Written by hand: the program would write it differently ("Version", "Favorite").
    const std::string path = dir.Write("Presets.xml", Mp3Store(kGoodMp3));
    Age(path);
    // Taken after Age, so the ageing itself does not count as a change.
    const Node before = Look(path);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    ASSERT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    // Success means the store is up to date, not that something was written. The file would differ
    // if rewritten, so the check below proves that it was skipped.
    EXPECT_TRUE(catalogue.SavePresets());
    EXPECT_EQ(Look(path), before);

    // A change is written, once.
    catalogue.FindFormat("MP3")->Presets()[0]->SetFavorite(false);
    ASSERT_TRUE(catalogue.SavePresets());
    EXPECT_EQ(test::ReadAll(path), PresetsToXml(catalogue));
    Age(path);
    const Node written = Look(path);
    // After its own write the catalogue has to compare against what it just wrote. Compared with
    // what it first loaded, the edit would still look unsaved and the file would be written again.
    EXPECT_TRUE(catalogue.SavePresets());
    EXPECT_EQ(Look(path), written);
}

TEST(PresetStoreFile, LinkIsWrittenThroughToItsTarget)
{
    test::TempDir dir;
    const std::string target = dir.Write("real/Presets.xml", Mp3Store(kGoodMp3));
    const std::string link = dir.File("config/Presets.xml");
    std::filesystem::create_directories(dir.File("config"));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({link, {}});
    ASSERT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    // The edit is needed: an unchanged catalogue skips the write, and the test would then prove
    // nothing about links.
    catalogue.FindFormat("MP3")->Presets()[0]->SetFavorite(false);
    ASSERT_TRUE(catalogue.SavePresets());

    // Replacing the path itself would have turned the link into a regular file and left the target
    // with the old content.
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_EQ(test::ReadAll(target), PresetsToXml(catalogue));
    // The lock file is the target's, which every path to the store shares.
    EXPECT_EQ(Entries(dir.File("config")), std::set<std::string>{"Presets.xml"});
    EXPECT_EQ(Entries(dir.File("real")),
              (std::set<std::string>{"Presets.xml", "Presets.xml.lock"}));
}

// A preset's numbers as a hand-edited file may hold them, read and then resolved against a
// source into the engine's options: no number wraps, and a value the codec does not allow
// becomes the codec's default.
struct HostileCase {
    const char* element;    // "Audio" or "Video"
    const char* attribute;  // replaces the attribute's ordinary value
    const char* text;
    const char* option;                   // the engine option that shows the result
    std::optional<std::string> expected;  // the option's value; nullopt: the preset is dropped
};

// Prints the element and the replaced attribute as they stand in the file, so a failure names the
// input directly.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.element << " " << c.attribute << "=\"" << c.text << "\"";
}

class HostileNumbers : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileNumbers, NeverWrapAndFallBackToTheCodecDefault)
{
    const HostileCase& c = GetParam();
    // These values differ from the codec's defaults and from the source's, and so do the video
    // ones below. Each result therefore tells where it came from: for the frame rate, 15/1 is the
    // preset's, 25/1 the default and 30/1 the source's.
    std::map<std::string, std::string> audio = {{"Format", "aac"},
                                                {"Channels", "1"},
                                                {"SampleRate", "22050"},
                                                {"BitRate", "64000"},
                                                {"Disable", "0"}};
    std::map<std::string, std::string> video = {{"Format", "mpeg4"},
                                                {"Size", "640x480"},
                                                {"FrameRate", "15/1"},
                                                {"BitRate", "900000"},
                                                {"Disable", "0"}};
    (std::string(c.element) == "Audio" ? audio : video)[c.attribute] = c.text;
    // Writes the attributes as they are, without escaping, so a case's text must not contain
    // quotes or markup characters.
    const auto element = [](const char* name,
                            const std::map<std::string, std::string>& attributes) {
        std::string xml = std::string("<") + name;
        for (const auto& [key, value] : attributes)
            xml += " " + key + "=\"" + value + "\"";
        return xml + "/>";
    };
    test::TempDir dir;
    const std::string path = dir.Write(
        "Presets.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Videos\"><Format Name=\"MP4\">"
        "<Preset Name=\"p\" Favorite=\"0\">" +
            element("Audio", audio) + element("Video", video) +
            "</Preset></Format></Group></Factory></Presets>");
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    // The store loads even when its only preset is dropped; a bad number costs the preset at most,
    // not the file.
    ASSERT_EQ(catalogue.LoadResult(), PresetLoadResult::Loaded);
    const auto& presets = catalogue.FindFormat("MP4")->Presets();
    if (!c.expected) {
        EXPECT_TRUE(presets.empty());
        return;
    }
    ASSERT_EQ(presets.size(), 1u);

    // The source: 30 fps, 480x360 at 1 Mbit/s; stereo 32 kHz at 96 kbit/s.
    const VideoStreamValues source{{30, 1}, 1000000, {480, 360}};
    const AudioStreamValues sound{32000, 96000, 2};
    EngineOptions options;
    options.inputPath = "in.avi";
    options.outputPath = "out.mp4";
    // Resolving against the source gives "Auto" values their meaning: a video bit rate of 0
    // becomes the source's 1000000.
    ApplyPresetToOptions(options, *presets[0], &source, &sound);
    const std::string line = BuildArgumentLine(options);
    // The spaces on both sides make the option match as a whole word, so a longer option with the
    // same beginning is not taken for it.
    const std::string flag = std::string(" ") + c.option + " ";
    const std::size_t at = line.find(flag);
    ASSERT_NE(at, std::string::npos) << line;
    const std::size_t start = at + flag.size();
    // The value runs to the next space. If it is the last on the line, find returns npos, the
    // length stays huge and substr stops at the end of the text.
    EXPECT_EQ(line.substr(start, line.find(' ', start) - start), *c.expected) << line;
}

// Several numbers would look valid if cut to 32 bits: 4294967296000 would become 0 and mean Auto,
// 4294967936 would become 640, and -4294967295 would become 1. Each must give the codec's default
// instead. Text without a number is treated by attribute: it drops the preset for a bit rate or
// sample rate, but reads as Auto for a frame rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileNumbers,
    testing::Values(
        // Video bit rate (mpeg4: free, default 2500000).
        HostileCase{"Video", "BitRate", "99999999999999", "-b", "2500000"},
        HostileCase{"Video", "BitRate", "4294967296000", "-b", "2500000"},  // 2^32 * 1000
        HostileCase{"Video", "BitRate", "99999999999999999999999", "-b", "2500000"},
        HostileCase{"Video", "BitRate", "2000000000", "-b", "2500000"},
        HostileCase{"Video", "BitRate", "-900000", "-b", "2500000"},
        HostileCase{"Video", "BitRate", "0", "-b", "1000000"},  // Auto: the source's
        HostileCase{"Video", "BitRate", "1500000", "-b", "1500000"},
        HostileCase{"Video", "BitRate", "fast", "-b", std::nullopt},
        // Frame rate (free, default 25/1).
        HostileCase{"Video", "FrameRate", "2147483647/1", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "99999999999/1", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "25/0", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "0/25", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "-15/1", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "15/-4294967295", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "1/1000", "-r", "25/1"},
        HostileCase{"Video", "FrameRate", "fast", "-r", "30/1"},  // no numbers: Auto
        HostileCase{"Video", "FrameRate", "30000/1001", "-r", "30000/1001"},
        HostileCase{"Video", "FrameRate", "1/2", "-r", "1/2"},
        // Size (free, default 320x240).
        HostileCase{"Video", "Size", "100000x100000", "-s", "320x240"},
        HostileCase{"Video", "Size", "4294967936x480", "-s", "320x240"},  // 2^32 + 640
        HostileCase{"Video", "Size", "640x0", "-s", "320x240"},
        HostileCase{"Video", "Size", "-640x480", "-s", "320x240"},
        HostileCase{"Video", "Size", "Auto", "-s", "480x360"},
        HostileCase{"Video", "Size", "1280x720", "-s", "1280x720"},
        // Audio (aac: listed values only; defaults stereo, 44100 Hz, 128 kbit/s). A wrapped
        // number could land on a listed value: 2^32 + 1, 2^32 + 22050, 2^32 + 64000.
        HostileCase{"Audio", "Channels", "4294967297", "-ac", "2"},
        HostileCase{"Audio", "SampleRate", "4294989346", "-ar", "44100"},
        HostileCase{"Audio", "SampleRate", "-22050", "-ar", "44100"},
        HostileCase{"Audio", "BitRate", "4295031296", "-ab", "128000"},
        HostileCase{"Audio", "BitRate", "99999999999999", "-ab", "128000"},
        HostileCase{"Audio", "BitRate", "64000", "-ab", "64000"},
        HostileCase{"Audio", "SampleRate", "many", "-ar", std::nullopt}),
    [](const testing::TestParamInfo<HostileCase>& info) {
        // Many cases share an element and attribute, so the index keeps the names unique, as in
        // "VideoBitRate_0".
        return std::string(info.param.element) + info.param.attribute + "_" +
               std::to_string(info.index);
    });

TEST(PresetStoreFile, HugeMarkersDoNotWrap)
{
    test::TempDir dir;
    // 2^32 reads as a favourite; a default of 2^32 + 1 is out of range (not preset 1).
    const std::string path = dir.Write(
        "Presets.xml",
        Mp3Store(std::string(kGoodMp3) +
                     "<Preset Name=\"Big\" Favorite=\"4294967296\"><Audio Format=\"mp3\" "
                     "Channels=\"0\" SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/></Preset>",
                 "4294967297"));
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({path, {}});
    const OutputFormat& mp3 = *catalogue.FindFormat("MP3");
    // Two presets are needed for the last check: 4294967297 cut to 32 bits would be 1, which is a
    // valid index in this list.
    ASSERT_EQ(mp3.Presets().size(), 2u);
    // Cut to 32 bits, 4294967296 would be 0 and the favourite mark would be lost.
    EXPECT_TRUE(mp3.Presets()[1]->IsFavorite());
    EXPECT_EQ(mp3.DefaultPreset(), 0);
}

}  // namespace
}  // namespace pellumar
