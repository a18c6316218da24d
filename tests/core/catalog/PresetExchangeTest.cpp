#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetExchange.h"
#include "support/FileNode.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

constexpr std::string_view kName = "Korvane Drennick";

using test::Entries;
using test::Look;
using test::Node;

// A document of the store's form holding `groups` (the "Group" elements) under this program's
// identity.
std::string Store(std::string_view groups)
{
    return "<?xml version=\"1.0\"?><Presets Version=\"9.9\"><Factory Name=\"Korvane Drennick\" "
           "Default=\"2\">" +
           std::string(groups) + "</Factory></Presets>";
}

std::string Mp3(std::string_view name, std::string_view bitRate = "128000",
                std::string_view favorite = "0")
{
    return "<Preset Name=\"" + std::string(name) + "\" Favorite=\"" + std::string(favorite) +
           "\"><Audio Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" BitRate=\"" +
           std::string(bitRate) + "\" Disable=\"0\"/></Preset>";
}

std::string Mp3Group(std::string_view presets)
{
    return "<Group Name=\"Audios\" Default=\"5\"><Format Name=\"MP3\" Default=\"3\">" +
           std::string(presets) + "</Format></Group>";
}

std::vector<ExportList> EveryList(const MediaCatalogue& catalogue)
{
    std::vector<ExportList> lists;
    for (const OutputFormat* format : catalogue.Formats()) {
        ExportList& list = lists.emplace_back();
        list.format = format;
        list.defaultPreset = format->DefaultPreset();
        for (const auto& preset : format->Presets())
            list.presets.push_back(preset.get());
    }
    return lists;
}

// The imported presets by format name.
std::map<std::string, const ImportedPresets*> ByName(const PresetImport& import)
{
    std::map<std::string, const ImportedPresets*> formats;
    for (const ImportedPresets& imported : import.formats)
        formats[std::string(imported.format->DisplayName())] = &imported;
    return formats;
}

std::vector<std::string> Names(const ImportedPresets* imported)
{
    std::vector<std::string> names;
    if (imported != nullptr) {
        for (const auto& preset : imported->presets)
            names.push_back(preset->settings().name.str());
    }
    return names;
}

class PresetExchange : public testing::Test {
protected:
    void SetUp() override { catalogue.BuildCatalogue({}); }  // the built-in presets, no store

    PresetImport Import(std::string_view xml, const PresetNamesByFormat& existing = {})
    {
        return ImportPresets(catalogue, dir.Write("in.xml", xml), existing);
    }

    void AddPreset(std::string_view format, const PresetSettings& settings)
    {
        OutputFormat& f = *catalogue.FindFormat(format);
        auto preset = std::make_unique<Preset>(f);
        ASSERT_TRUE(preset->InitFromSettings(settings));
        f.Presets().push_back(std::move(preset));
    }

    test::TempDir dir;
    MediaCatalogue catalogue{std::string(kName)};
};

// Every format's presets, the built-in ones and a few of a user's, go out and come back equal
// but for the favourite mark.
TEST_F(PresetExchange, EveryFormatRoundTrips)
{
    PresetSettings mp4;
    mp4.name = "a & \"b\" <c> \xC3\xA4";
    mp4.flags = kAudioDisabled | kFavorite;
    mp4.audioKey = "aac";
    mp4.videoKey = "mpeg4";  // every value Auto
    AddPreset("MP4", mp4);
    PresetSettings flv;
    flv.name = "typed";
    flv.audioKey = "flv.mp3";
    flv.channels = 2;
    flv.audioBitRate = 96000;
    flv.videoKey = "flv";
    flv.width = 641;
    flv.height = 359;
    flv.frameRateNum = 12000;
    flv.frameRateDen = 1000;
    flv.videoBitRate = 300000;
    AddPreset("FLV", flv);

    const std::string path = dir.File("sent/presets.xml");
    const PresetExport sent = ExportPresets(catalogue, path, EveryList(catalogue));
    ASSERT_EQ(sent.result, PresetWriteResult::Written) << sent.error;
    EXPECT_EQ(sent.presets, 68u + 31u);  // the described ones and two added; "Modern"'s
    // All of every list with its default is the store's own document.
    EXPECT_EQ(test::ReadAll(path), PresetsToXml(catalogue));

    MediaCatalogue other{std::string(kName)};
    other.BuildCatalogue({});
    const PresetImport received = ImportPresets(other, path, {});
    ASSERT_TRUE(received.error.empty()) << received.error;
    EXPECT_EQ(received.added, 68u + 31u);
    EXPECT_EQ(received.Skipped(), 0u);
    const auto formats = ByName(received);
    for (const OutputFormat* format : catalogue.Formats()) {
        SCOPED_TRACE(std::string(format->DisplayName()));
        const auto found = formats.find(std::string(format->DisplayName()));
        ASSERT_NE(found, formats.end());
        const ImportedPresets& imported = *found->second;
        EXPECT_EQ(imported.format, other.FindFormat(format->DisplayName()));
        ASSERT_EQ(imported.presets.size(), format->Presets().size());
        for (std::size_t i = 0; i < imported.presets.size(); ++i) {
            const PresetSettings& a = format->Presets()[i]->settings();
            const Preset& preset = *imported.presets[i];
            const PresetSettings& b = preset.settings();
            EXPECT_EQ(&preset.format(), imported.format);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.flags, a.flags & ~static_cast<std::uint32_t>(kFavorite));
            EXPECT_EQ(b.audioKey, a.audioKey);
            EXPECT_EQ(b.videoKey, a.videoKey);
            EXPECT_EQ(
                std::tie(b.sampleRate, b.audioBitRate, b.channels, b.frameRateNum, b.frameRateDen,
                         b.videoBitRate, b.width, b.height, b.quality, b.speed),
                std::tie(a.sampleRate, a.audioBitRate, a.channels, a.frameRateNum, a.frameRateDen,
                         a.videoBitRate, a.width, a.height, a.quality, a.speed))
                << b.name.view();
            EXPECT_EQ(preset.audioCodec() != nullptr, format->HasAudio());
            EXPECT_EQ(preset.videoCodec() != nullptr, format->HasVideo());
        }
    }
}

// What a window shows is what goes out: copies that are not in the catalogue, only the rows
// chosen; and they come back into the same lists under names of their own.
TEST_F(PresetExchange, ChosenRowsOfAWorkingCopyComeBackUnderNewNames)
{
    const OutputFormat& mp3 = *catalogue.FindFormat("MP3");
    std::vector<std::unique_ptr<Preset>> workingCopy;
    for (const auto& preset : mp3.Presets())
        workingCopy.push_back(preset->Copy());
    PresetSettings renamed = workingCopy[1]->settings();
    renamed.name = "Renamed";
    workingCopy[1]->InitFromSettings(renamed);
    workingCopy[2]->SetFavorite(true);

    const std::string path = dir.File("mp3.xml");
    const ExportList list{&mp3, {workingCopy[1].get(), workingCopy[2].get()}};
    ASSERT_EQ(ExportPresets(catalogue, path, {&list, 1}).result, PresetWriteResult::Written);
    const std::string xml = test::ReadAll(path);
    EXPECT_EQ(xml.find("<Format Name=\"MP4\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Preset Name=\"Renamed\""), std::string::npos) << xml;

    PresetNamesByFormat existing = CatalogueNames(catalogue);
    existing[&mp3].push_back("Renamed");
    const PresetImport back = ImportPresets(catalogue, path, existing);
    ASSERT_TRUE(back.error.empty()) << back.error;
    ASSERT_EQ(back.formats.size(), 1u);
    EXPECT_EQ(back.formats[0].format, &mp3);
    const std::string second = mp3.Presets()[2]->settings().name.str();
    EXPECT_EQ(Names(&back.formats[0]), (std::vector<std::string>{"Renamed (2)", second + " (2)"}));
    EXPECT_FALSE(back.formats[0].presets[1]->IsFavorite());
    EXPECT_EQ(ImportSummary(back), "Imported 2 presets.");
}

// A store written by hand (another version, favourites, defaults) is a presets file too.
TEST_F(PresetExchange, WholeStoreImports)
{
    const PresetImport imported =
        Import(Store(Mp3Group(Mp3("Mine", "64000", "2")) +
                     R"(<Group Name="Videos" Default="1"><Format Name="MP4" Default="1">
            <Preset Name="auto" Favorite="1">
              <Audio Format="aac" Channels="0" SampleRate="0" BitRate="0" Disable="0"/>
              <Video Format="mpeg4" Size="Auto" FrameRate="0/0" BitRate="0" Disable="1"/>
              <Unknown Thing="1"/>
            </Preset></Format></Group>)"));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    EXPECT_EQ(imported.added, 2u);
    const auto formats = ByName(imported);
    EXPECT_EQ(Names(formats.at("MP3")), std::vector<std::string>{"Mine"});
    const Preset& mine = *formats.at("MP3")->presets[0];
    EXPECT_FALSE(mine.IsFavorite());
    EXPECT_EQ(mine.settings().audioBitRate, 64000);
    const Preset& automatic = *formats.at("MP4")->presets[0];
    EXPECT_EQ(automatic.settings().flags, static_cast<std::uint32_t>(kVideoDisabled));
    EXPECT_EQ(automatic.settings().width, 0);
}

// Something that is not a presets file of this program; `make` puts it at `path`.
struct Occupant {
    const char* what;
    std::function<bool(const test::TempDir& dir, const std::string& path)> make;
    const char* why;  // what the message says after the file's name
};

void PrintTo(const Occupant& occupant, std::ostream* out)
{
    *out << occupant.what;
}

std::string OccupantName(const testing::TestParamInfo<Occupant>& info)
{
    std::string name = info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

std::function<bool(const test::TempDir&, const std::string&)> Holding(std::string bytes)
{
    return [bytes](const test::TempDir& dir, const std::string& path) {
        dir.Write(std::filesystem::path(path).filename().string(), bytes);
        return true;
    };
}

const Occupant kNoFile[] = {
    {"fifo",
     [](const test::TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
     "is a FIFO"},
    {"link to fifo",
     [](const test::TempDir& dir, const std::string& p) {
         const std::string fifo = dir.File("fifo");
         return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), p.c_str()) == 0;
     },
     "is a FIFO"},
    // A node of its own for the null device: harmless to replace, unlike /dev/null itself.
    {"device",
     [](const test::TempDir&, const std::string& p) {
         return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     },
     "is a device"},
    {"folder",
     [](const test::TempDir&, const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
     "is a folder"},
    {"link to nothing",
     [](const test::TempDir& dir, const std::string& p) {
         return symlink(dir.File("nothing").c_str(), p.c_str()) == 0;
     },
     "is a link that leads nowhere"},
};

const Occupant kForeignFile[] = {
    {"not xml", Holding("\x01\x02 binary junk \xff"),
     "is not a presets file (not well-formed XML)"},
    {"video bytes",
     Holding(std::string("\0\0\0\x18"
                         "ftypmp42\0\0\0\0mp42isom",
                         24)),
     "is not a presets file (not well-formed XML)"},
    {"truncated", Holding(Store(Mp3Group(Mp3("a"))).substr(0, 120)),
     "is not a presets file (not well-formed XML)"},
    {"wrong root", Holding("<Other><Factory Name=\"Korvane Drennick\"/></Other>"),
     "is not a presets file"},
    {"no factory name", Holding("<Presets><Factory/></Presets>"), "is not a presets file"},
    {"another program", Holding("<Presets><Factory Name=\"Someone Else\"/></Presets>"),
     "is not a presets file of this program (it belongs to \"Someone Else\")"},
    {"link to a text file",
     [](const test::TempDir& dir, const std::string& p) {
         return symlink(dir.Write("notes.txt", "shopping list").c_str(), p.c_str()) == 0;
     },
     "is not a presets file (not well-formed XML)"},
};

class RefusedImport : public testing::TestWithParam<Occupant> {};

TEST_P(RefusedImport, NamesTheFileAndGivesNothing)
{
    test::TempDir dir;
    const std::string path = dir.File("from a friend.xml");
    ASSERT_TRUE(GetParam().make(dir, path)) << "cannot make a " << GetParam().what;
    const Node before = Look(path);
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({});
    const PresetImport imported = ImportPresets(catalogue, path, CatalogueNames(catalogue));
    EXPECT_EQ(imported.error,
              "Cannot import presets from '" + path + "': it " + GetParam().why + ".")
        << imported.error;
    EXPECT_TRUE(imported.formats.empty());
    EXPECT_EQ(imported.added + imported.Skipped(), 0u);
    EXPECT_EQ(Look(path), before);
}

INSTANTIATE_TEST_SUITE_P(NotAFile, RefusedImport, testing::ValuesIn(kNoFile), OccupantName);
INSTANTIATE_TEST_SUITE_P(ForeignFile, RefusedImport, testing::ValuesIn(kForeignFile), OccupantName);

TEST(RefusedImport, MissingAndEmptyFilesAreSaid)
{
    test::TempDir dir;
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({});
    const std::string missing = dir.File("missing.xml");
    EXPECT_EQ(ImportPresets(catalogue, missing, {}).error,
              "Cannot import presets from '" + missing + "': it does not exist.");
    const std::string empty = dir.Write("empty.xml", "");
    EXPECT_EQ(ImportPresets(catalogue, empty, {}).error,
              "Cannot import presets from '" + empty + "': it is empty.");
}

// One MP4 preset with one attribute changed, and how the import counts it.
struct PresetCase {
    const char* element;  // "Preset", "Audio" or "Video"
    const char* attribute;
    const char* text;     // nullptr: the attribute is left out
    const char* counted;  // "added", "unknown codec" or "bad value"
};

void PrintTo(const PresetCase& c, std::ostream* out)
{
    *out << c.element << " " << c.attribute << "=" << (c.text != nullptr ? c.text : "(none)");
}

class ImportedPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(ImportedPreset, IsTakenOnlyWithCodecsAndValuesItsFormatAllows)
{
    const PresetCase& c = GetParam();
    std::map<std::string, std::map<std::string, std::string>> elements = {
        {"Preset", {{"Name", "p"}, {"Favorite", "0"}}},
        {"Audio",
         {{"Format", "aac"},
          {"Channels", "1"},
          {"SampleRate", "22050"},
          {"BitRate", "64000"},
          {"Disable", "0"}}},
        {"Video",
         {{"Format", "mpeg4"},
          {"Size", "640x480"},
          {"FrameRate", "15/1"},
          {"BitRate", "900000"},
          {"Disable", "0"}}},
    };
    if (c.text != nullptr)
        elements[c.element][c.attribute] = c.text;
    else
        elements[c.element].erase(c.attribute);
    const auto open = [&elements](const char* name) {
        std::string xml = std::string("<") + name;
        for (const auto& [key, value] : elements[name])
            xml += " " + key + "=\"" + value + "\"";
        return xml;
    };
    test::TempDir dir;
    const std::string path = dir.Write(
        "in.xml", Store("<Group Name=\"Videos\"><Format Name=\"MP4\">" + open("Preset") + ">" +
                        open("Audio") + "/>" + open("Video") + "/></Preset></Format></Group>"));
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({});
    const PresetImport imported = ImportPresets(catalogue, path, CatalogueNames(catalogue));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    const std::map<std::string, std::size_t> counts = {
        {"added", imported.added},
        {"unknown codec", imported.unknownCodec},
        {"bad value", imported.badValue},
        {"other", imported.unknownFormat + imported.overLimit}};
    for (const auto& [what, count] : counts)
        EXPECT_EQ(count, what == c.counted ? 1u : 0u) << what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportedPreset,
    testing::Values(PresetCase{"Preset", "Name", "p", "added"},
                    PresetCase{"Preset", "Name", nullptr, "bad value"},
                    PresetCase{"Preset", "Favorite", nullptr, "bad value"},
                    PresetCase{"Preset", "Favorite", "4294967296", "added"},
                    // Keys of other formats' variants.
                    PresetCase{"Audio", "Format", "mp3", "unknown codec"},
                    PresetCase{"Video", "Format", "3gp.h263", "unknown codec"},
                    PresetCase{"Audio", "Format", nullptr, "bad value"},
                    // aac takes listed values only; Auto always.
                    PresetCase{"Audio", "SampleRate", "0", "added"},
                    PresetCase{"Audio", "SampleRate", "12345", "bad value"},
                    PresetCase{"Audio", "SampleRate", "-22050", "bad value"},
                    PresetCase{"Audio", "SampleRate", "4294989346", "bad value"},  // 2^32 + 22050
                    PresetCase{"Audio", "SampleRate", "many", "bad value"},
                    PresetCase{"Audio", "Channels", "6", "bad value"},
                    PresetCase{"Audio", "Channels", "4294967297", "bad value"},  // 2^32 + 1
                    PresetCase{"Audio", "BitRate", "64001", "bad value"},
                    PresetCase{"Audio", "Disable", "1", "added"},
                    // mpeg4 takes any size, frame rate and bit rate within bounds.
                    PresetCase{"Video", "Size", "641x359", "added"},
                    PresetCase{"Video", "Size", "Auto", "added"},
                    PresetCase{"Video", "Size", "640x0", "bad value"},
                    PresetCase{"Video", "Size", "-1x240", "bad value"},
                    PresetCase{"Video", "Size", "100000x100000", "bad value"},
                    PresetCase{"Video", "Size", "4294967936x480", "bad value"},  // 2^32 + 640
                    PresetCase{"Video", "FrameRate", "30000/1001", "added"},
                    PresetCase{"Video", "FrameRate", "0/0", "added"},
                    PresetCase{"Video", "FrameRate", "25/0", "bad value"},
                    PresetCase{"Video", "FrameRate", "1/1000", "bad value"},
                    PresetCase{"Video", "BitRate", "0", "added"},
                    PresetCase{"Video", "BitRate", "-900000", "bad value"},
                    PresetCase{"Video", "BitRate", "2000000000", "bad value"},
                    PresetCase{"Video", "BitRate", "99999999999999999999", "bad value"},
                    PresetCase{"Video", "BitRate", nullptr, "bad value"}),
    [](const testing::TestParamInfo<PresetCase>& info) {
        return std::string(info.param.element) + info.param.attribute + "_" +
               std::to_string(info.index);
    });

TEST_F(PresetExchange, PresetsOfUnknownFormatsAreCounted)
{
    const PresetImport imported = Import(
        Store(Mp3Group(Mp3("kept")) + "<Group Name=\"Audios\"><Format Name=\"No Such Format\">" +
              Mp3("a") + Mp3("b") + "</Format><Format Name=\"MP4\">" +
              Mp3("c") +  // a format of another category
              "</Format><Format>" + Mp3("d") +
              "</Format></Group><Group Name=\"Nope\"><Format Name=\"MP3\">" + Mp3("e") +
              "</Format></Group>"));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    EXPECT_EQ(imported.added, 1u);
    EXPECT_EQ(imported.unknownFormat, 5u);
    EXPECT_EQ(imported.Skipped(), 5u);
    EXPECT_EQ(ImportSummary(imported),
              "Imported 1 preset, skipped 5 (5 of a format this program does not have).");
}

// The program's own built-in presets come back though a few hold values their codec does not
// list (the 3G2 preset below has stereo AMR at 48 kbit/s); the same values in another preset
// do not.
TEST_F(PresetExchange, BuiltInPresetsComeBackWhateverTheyHold)
{
    const std::string sony = R"(<Preset Name="Sony" Favorite="0">
        <Audio Format="amr_nb" Channels="2" SampleRate="22050" BitRate="48000" Disable="0"/>
        <Video Format="3g2.h263" Size="176x144" FrameRate="15/1" BitRate="128000" Disable="0"/>
        </Preset>)";
    const std::string other = R"(<Preset Name="Other" Favorite="0">
        <Audio Format="amr_nb" Channels="2" SampleRate="22050" BitRate="48000" Disable="0"/>
        <Video Format="3g2.h263" Size="128x96" FrameRate="15/1" BitRate="128000" Disable="0"/>
        </Preset>)";
    const PresetImport imported =
        Import(Store("<Group Name=\"Devices\"><Format Name=\"Mobile Phone - 3G2\">" + sony + other +
                     "</Format></Group>"));
    EXPECT_EQ(imported.added, 1u);
    EXPECT_EQ(imported.badValue, 1u);
    EXPECT_EQ(Names(ByName(imported)["Mobile Phone - 3G2"]), std::vector<std::string>{"Sony"});
}

TEST_F(PresetExchange, NamesAreCutAndMadeUnique)
{
    const std::string huge(10 * 1024, 'n');
    const PresetImport imported = Import(Store(Mp3Group(Mp3(huge) + Mp3(huge, "64000", "1") +
                                                        Mp3("Good Quality") + Mp3("Good Quality"))),
                                         CatalogueNames(catalogue));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    const auto formats = ByName(imported);
    EXPECT_EQ(Names(formats.at("MP3")),
              (std::vector<std::string>{std::string(63, 'n'), std::string(59, 'n') + " (2)",
                                        "Good Quality (2)", "Good Quality (3)"}));
    for (const auto& preset : formats.at("MP3")->presets)
        EXPECT_FALSE(preset->IsFavorite());
}

// What a list or a terminal cannot show is replaced, and said; every other name is kept as it
// is, and a name that becomes the same as another is made unique as any other.
TEST_F(PresetExchange, UnprintableNamesAreReplacedAndCounted)
{
    const struct {
        std::string written;  // as the attribute holds it
        std::string taken;
    } names[] = {
        {"a&#9;b", "a b"},
        {"line&#10;break&#13;", "line break "},
        {"&#27;[31mred&#7;&#127;", " [31mred  "},
        {"next&#133;line", "next line"},  // U+0085, a C1 control
        {"", "Imported Preset"},
        {"&#9; ", "Imported Preset (2)"},
        {"bad\xFF\xC0\xAF", "bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong "/" too
        {"half \xED\xA0\x80", "half \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},            // well-formed: kept
    };
    std::string presets;
    std::vector<std::string> expected;
    for (const auto& name : names) {
        presets += Mp3(name.written);
        expected.push_back(name.taken);
    }
    const PresetImport imported = Import(Store(Mp3Group(presets)), CatalogueNames(catalogue));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    EXPECT_EQ(Names(ByName(imported)["MP3"]), expected);
    EXPECT_EQ(imported.added, 9u);
    EXPECT_EQ(imported.renamed, 8u);
    EXPECT_EQ(ImportSummary(imported),
              "Imported 9 presets (8 renamed: their names were empty or held control characters "
              "or bytes that are not UTF-8).");
}

// The store in use holds every format's presets: an export over it, by any path that leads to
// it, would keep only the exported ones.
TEST_F(PresetExchange, ExportOntoTheStoreInUseIsRefused)
{
    const std::string store = dir.File("data/Presets.xml");
    const std::string fallback = dir.Write("program/Presets.xml", Store(Mp3Group(Mp3("Old"))));
    MediaCatalogue inUse{std::string(kName)};
    inUse.BuildCatalogue({store, fallback});
    ASSERT_TRUE(inUse.SavePresets());
    const std::string link = dir.File("link.xml");
    const std::string hardLink = dir.File("hard.xml");
    ASSERT_EQ(symlink(store.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(store.c_str(), hardLink.c_str()), 0);
    const Node before = Look(store);
    const Node fallbackBefore = Look(fallback);
    const OutputFormat& mp3 = *inUse.FindFormat("MP3");
    const ExportList one{&mp3, {mp3.Presets()[0].get()}};
    for (const auto& [path, named] : {std::pair{store, store},
                                      {link, store},
                                      {hardLink, store},
                                      {dir.File("data/../data/Presets.xml"), store},
                                      {fallback, fallback}}) {
        const PresetExport result = ExportPresets(inUse, path, {&one, 1});
        EXPECT_EQ(result.result, PresetWriteResult::Refused) << path;
        EXPECT_EQ(result.error, "Will not export the presets to '" + path +
                                    "': it is the preset store in use ('" + named +
                                    "'); it is left as it is.");
    }
    EXPECT_EQ(Look(store), before);
    EXPECT_EQ(Look(fallback), fallbackBefore);
    // Anywhere else, it is written.
    EXPECT_EQ(ExportPresets(inUse, dir.File("elsewhere.xml"), {&one, 1}).result,
              PresetWriteResult::Written);
}

// A list takes at most 1,000 presets; a file of 100,000 is read whole and the rest counted.
TEST_F(PresetExchange, ManyPresetsStopAtTheLimitPerFormat)
{
    std::string presets;
    for (int i = 0; i < 100000; ++i)
        presets += Mp3("Same");
    const std::string mp4 = R"(<Group Name="Videos"><Format Name="MP4">
        <Preset Name="Same" Favorite="0">
          <Audio Format="aac" Channels="0" SampleRate="0" BitRate="0" Disable="0"/>
          <Video Format="mpeg4" Size="0x0" FrameRate="0/0" BitRate="0" Disable="0"/>
        </Preset></Format></Group>)";
    const PresetImport imported =
        Import(Store(Mp3Group(presets + Mp3("bad", "12345")) + mp4), CatalogueNames(catalogue));
    ASSERT_TRUE(imported.error.empty()) << imported.error;
    const std::size_t builtIn = catalogue.FindFormat("MP3")->Presets().size();
    EXPECT_EQ(imported.added, 1000 - builtIn + 1);
    EXPECT_EQ(imported.overLimit, 100000 - (1000 - builtIn));
    EXPECT_EQ(imported.badValue, 1u);
    const auto formats = ByName(imported);
    const std::vector<std::string> names = Names(formats.at("MP3"));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.back(), "Same (" + std::to_string(1000 - builtIn) + ")");
    EXPECT_EQ(Names(formats.at("MP4")), std::vector<std::string>{"Same"});
    EXPECT_EQ(ImportSummary(imported),
              "Imported " + std::to_string(imported.added) + " presets, skipped " +
                  std::to_string(imported.overLimit + 1) +
                  " (1 with a missing value or one their codec does not take, " +
                  std::to_string(imported.overLimit) +
                  " beyond the limit of 1000 presets per format).");
}

class RefusedExport : public testing::TestWithParam<Occupant> {};

// An export never replaces what is not a presets file, nor leaves anything behind.
TEST_P(RefusedExport, LeavesTheTargetAsItIs)
{
    test::TempDir dir;
    const std::string path = dir.File("presets.xml");
    ASSERT_TRUE(GetParam().make(dir, path)) << "cannot make a " << GetParam().what;
    const Node before = Look(path);
    const std::set<std::string> entries = Entries(dir.Path());
    MediaCatalogue catalogue{std::string(kName)};
    catalogue.BuildCatalogue({});

    const PresetExport result = ExportPresets(catalogue, path, EveryList(catalogue));
    EXPECT_EQ(result.result, PresetWriteResult::Refused);
    EXPECT_EQ(result.presets, 0u);
    EXPECT_EQ(result.error, "Will not export the presets to '" + path + "': it " + GetParam().why +
                                "; it is left as it is.")
        << result.error;
    EXPECT_EQ(Look(path), before);
    EXPECT_EQ(Entries(dir.Path()), entries);
}

INSTANTIATE_TEST_SUITE_P(NotAFile, RefusedExport, testing::ValuesIn(kNoFile), OccupantName);
INSTANTIATE_TEST_SUITE_P(ForeignFile, RefusedExport, testing::ValuesIn(kForeignFile), OccupantName);

TEST_F(PresetExchange, ExportReplacesAPresetsFileOnlyThroughARename)
{
    const std::string path = dir.File("presets.xml");
    const OutputFormat& mp3 = *catalogue.FindFormat("MP3");
    const ExportList one{&mp3, {mp3.Presets()[0].get()}};
    ASSERT_EQ(ExportPresets(catalogue, path, {&one, 1}).result, PresetWriteResult::Written);
    const Node first = Look(path);

    const ExportList two{&mp3, {mp3.Presets()[0].get(), mp3.Presets()[1].get()}};
    const PresetExport again = ExportPresets(catalogue, path, {&two, 1});
    ASSERT_EQ(again.result, PresetWriteResult::Written) << again.error;
    EXPECT_EQ(again.presets, 2u);
    const Node second = Look(path);
    EXPECT_NE(second.inode, first.inode);  // a new file renamed over the old one
    EXPECT_EQ(ImportPresets(catalogue, path, {}).added, 2u);
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"presets.xml"});

    // An empty file is no presets file yet, and may be written.
    const std::string empty = dir.Write("empty.xml", "");
    EXPECT_EQ(ExportPresets(catalogue, empty, {&one, 1}).result, PresetWriteResult::Written);
}

}  // namespace
}  // namespace pellumar
