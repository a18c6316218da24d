#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "support/CliProcess.h"
#include "support/FileNode.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::Age;
using test::Entries;
using test::Look;
using test::Node;

using Result = test::ProgramResult;
using test::Lines;

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Runs the built pellumar-cli with its own XDG data folder.
class Cli : public testing::Test {
protected:
    Result Run(const QStringList& arguments)
    {
        std::vector<std::string> list;
        for (const QString& argument : arguments)
            list.push_back(argument.toStdString());
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), list,
                             test::CliEnvironment(home));
        return test::RunToEnd(process, 60000);
    }

    std::string UserStore() const { return home.File("data/Korvane/Drennick/Presets.xml"); }

    test::TempDir home;
};

// The lines of the four described categories; the "Modern" ones follow them.
std::vector<std::string> Described(const std::vector<std::string>& lines)
{
    std::vector<std::string> described;
    for (const std::string& line : lines) {
        if (line.rfind("Modern\t", 0) != 0)
            described.push_back(line);
    }
    return described;
}

TEST_F(Cli, ListFormats)
{
    const Result r = Run({"--list-formats"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = Lines(r.out);
    const auto lines = Described(all);
    ASSERT_EQ(lines.size(), 29u);
    ASSERT_EQ(all.size(), 29u + 9u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 29), lines);
    std::set<std::string> categories;
    for (const std::string& line : lines) {
        ASSERT_EQ(Fields(line).size(), 6u) << line;
        categories.insert(Fields(line)[0]);
    }
    EXPECT_EQ(categories, (std::set<std::string>{"Videos", "Audios", "Devices", "Flash"}));
    EXPECT_EQ(all[29], "Modern\tMKV - H.265\t.mkv\tmatroska\taac,opus\th265");
    EXPECT_EQ(all[30], "Modern\tMP4 - H.265\t.mp4\tmp4\taac\th265");
    EXPECT_EQ(all[36], "Modern\tM4A\t.m4a\tipod\taac,alac\t");
    EXPECT_EQ(all[37], "Modern\tMP4 - H.264\t.mp4\tmp4\taac\tx264");
    EXPECT_EQ(lines[0], "Videos\tMP4\t.mp4\tmp4\taac,amr_nb,amr_wb\tmpeg4,h264,h263,xvid");
    EXPECT_EQ(lines[7], "Videos\tGIF\t.gif\tgif\t\tgif");
    EXPECT_EQ(lines[8], "Audios\tMP3\t.mp3\tmp3\tmp3\t");
    EXPECT_EQ(Fields(lines[28])[1], "SWF");
}

TEST_F(Cli, ListPresetsWithDefaultsAndFavourites)
{
    const Result r = Run({"--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = Lines(r.out);
    const auto lines = Described(all);
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 66), lines);
    int defaults = 0;
    int favourites = 0;
    for (const std::string& line : lines) {
        const auto fields = Fields(line);
        ASSERT_EQ(fields.size(), 6u) << line;
        defaults += fields[3] == "default";
        favourites += fields[4] == "favorite";
    }
    EXPECT_EQ(defaults, 29);
    EXPECT_EQ(favourites, 15);
    EXPECT_EQ(lines[17],
              "Audios\tMP3\tGood Quality\tdefault\tfavorite\tMP3; Audio: MP3, "
              "Channels=Auto, Sample Rate=Auto, Bit Rate=128 kbps");

    const Result flv = Run({"--list-presets", "--format", "flv"});  // case-insensitive match
    ASSERT_EQ(flv.status, 0) << flv.err;
    const auto flvLines = Lines(flv.out);
    ASSERT_EQ(flvLines.size(), 6u);
    EXPECT_EQ(Fields(flvLines[2])[2], "Medium Quality");
    EXPECT_EQ(Fields(flvLines[2])[3], "default");

    const Result h265 = Run({"--list-presets", "--format", "MP4 - H.265"});
    ASSERT_EQ(h265.status, 0) << h265.err;
    const auto h265Lines = Lines(h265.out);
    ASSERT_EQ(h265Lines.size(), 4u);
    EXPECT_EQ(h265Lines[0],
              "Modern\tMP4 - H.265\tStandard\tdefault\t-\tMP4; Video: H.265, Size=Auto, "
              "Frame Rate=Auto, Quality=28, Speed=medium; Audio: AAC, Channels=Stereo, "
              "Sample Rate=48000, Bit Rate=160 kbps");
}

TEST_F(Cli, SavedStoreReadsBackToTheSameCatalogue)
{
    const std::string saved = home.File("saved/Presets.xml");
    const Result save = Run({"--save-presets", QString::fromStdString(saved)});
    ASSERT_EQ(save.status, 0) << save.err;
    // The program writes its own store at exit too, with the same content.
    EXPECT_EQ(test::ReadAll(saved), test::ReadAll(UserStore()));

    const Result before = Run({"--list-presets"});
    const Result after =
        Run({"--presets-file", QString::fromStdString(saved), "--list-presets", "--list-formats"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(Described(Lines(after.out)).size(), 66u + 29u);
    EXPECT_EQ(Lines(after.out).size(), Lines(before.out).size() + 29u + 9u);
    EXPECT_EQ(Run({"--presets-file=" + QString::fromStdString(saved), "--list-presets"}).out,
              before.out);
}

TEST_F(Cli, EditedStoreIsUsedAndDamagedStoreIsRefused)
{
    const std::string store = home.Write(
        "mine.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"Tiny\" Favorite=\"1\"><Audio Format=\"mp3\" Channels=\"1\" "
        "SampleRate=\"8000\" BitRate=\"16000\" Disable=\"0\"/></Preset></Format></Group>"
        "</Factory></Presets>");
    const Result edited = Run({"--presets-file", QString::fromStdString(store), "--list-presets"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    // The store names no "Modern" format: those keep their built-in presets after it.
    ASSERT_EQ(Described(Lines(edited.out)).size(), 1u);
    EXPECT_EQ(Fields(Lines(edited.out)[0])[2], "Tiny");
    EXPECT_EQ(Lines(edited.out).size(), 1u + 31u);

    // A store the user names is theirs: a damaged one is neither used, renamed nor replaced.
    const std::string damaged = home.Write("damaged.xml", "<Presets><Factory Name=");
    const Result refused =
        Run({"--presets-file", QString::fromStdString(damaged), "--list-presets"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("'" + damaged + "' is not a presets file"), std::string::npos)
        << refused.err;
    EXPECT_EQ(test::ReadAll(damaged), "<Presets><Factory Name=");
    EXPECT_FALSE(std::filesystem::exists(damaged + ".bak"));
}

// Something at a path that is not a presets store; returns false when it cannot be made here.
struct Occupant {
    const char* what;
    std::function<bool(const test::TempDir& dir, const std::string& path)> make;
};

TEST_F(Cli, NamedStoresThatAreNoPresetStoresAreRefusedAndLeftAsTheyAre)
{
    const Occupant occupants[] = {
        {"FIFO",
         [](const test::TempDir&, const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"link to a FIFO",
         [](const test::TempDir& dir, const std::string& p) {
             const std::string fifo = dir.File("fifo");
             return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), p.c_str()) == 0;
         }},
        // A node of its own for the null device: harmless to replace, unlike /dev/null itself.
        {"device",
         [](const test::TempDir&, const std::string& p) {
             return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }},
        {"folder",
         [](const test::TempDir&, const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
        {"video",
         [](const test::TempDir& dir, const std::string& p) {
             dir.Write(std::filesystem::path(p).filename().string(),
                       std::string("\0\0\0\x18"
                                   "ftypmp42\0\0\0\0mp42isom",
                                   24));
             return true;
         }},
    };
    for (const Occupant& occupant : occupants) {
        for (const char* option :
             {"--presets-file", "--save-presets", "--export-presets", "convert"}) {
            SCOPED_TRACE(std::string(occupant.what) + " with " + option);
            test::TempDir dir;
            const std::string path = dir.File("movie.mp4");
            if (!occupant.make(dir, path)) {
                ADD_FAILURE() << "cannot make a " << occupant.what;
                continue;
            }
            const Node before = Look(path);
            const std::set<std::string> entries = Entries(dir.Path());
            const QString name = QString::fromStdString(path);
            const QStringList arguments =
                option == std::string("--presets-file")
                    ? QStringList{"--presets-file", name, "--list-formats"}
                : option == std::string("--save-presets") ? QStringList{"--save-presets", name}
                : option == std::string("--export-presets")
                    ? QStringList{"--export-presets", name, "--format", "MP3"}
                    : QStringList{"--presets-file", name, "--format", "MP3", "/no/such/clip.avi"};
            const Result r = Run(arguments);
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_NE(r.err.find("'" + path + "'"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
            EXPECT_EQ(Look(path), before);
            EXPECT_EQ(Entries(dir.Path()), entries);
        }
    }
}

TEST_F(Cli, DamagedPerUserStoreIsSetAsideAndSaid)
{
    const std::string junk = "<Presets><Factory Name=";
    home.Write("data/Korvane/Drennick/Presets.xml", junk);
    const Result r = Run({"--list-formats"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Described(Lines(r.out)).size(), 29u);
    EXPECT_NE(r.err.find("'" + UserStore() + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("renamed to '" + UserStore() + ".bak'"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadAll(UserStore() + ".bak"), junk);
    // The built-in presets take its place, and the next run has nothing to say.
    EXPECT_NE(test::ReadAll(UserStore()).find("<Factory Name=\"Korvane Drennick\""),
              std::string::npos);
    const Result next = Run({"--list-formats"});
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(next.err.empty()) << next.err;
}

TEST_F(Cli, PerUserStoreThatIsNoFileIsLeftAsItIsAndSaid)
{
    std::filesystem::create_directories(home.File("data/Korvane/Drennick"));
    ASSERT_EQ(mkfifo(UserStore().c_str(), 0600), 0);
    const Result r = Run({"--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Described(Lines(r.out)).size(), 66u);
    EXPECT_NE(r.err.find("'" + UserStore() + "' is a FIFO"), std::string::npos) << r.err;
    struct stat info {};
    ASSERT_EQ(lstat(UserStore().c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(Cli, RunsThatChangeNothingLeaveTheStoresAlone)
{
    ASSERT_EQ(Run({"--list-formats"}).status, 0);  // the first run writes the per-user store
    const std::string chosen = home.File("chosen.xml");
    ASSERT_EQ(Run({"--save-presets", QString::fromStdString(chosen)}).status, 0);
    Age(UserStore());
    Age(chosen);
    const Node user = Look(UserStore());
    const Node named = Look(chosen);
    for (const QStringList& arguments :
         {QStringList{"--list-formats"}, QStringList{"--list-presets", "--format", "MP3"},
          QStringList{"--presets-file", QString::fromStdString(chosen), "--list-presets"}}) {
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(Look(UserStore()), user);
    EXPECT_EQ(Look(chosen), named);
}

TEST_F(Cli, SavingThroughALinkReplacesItsTarget)
{
    const std::string target = home.File("real/Presets.xml");
    ASSERT_EQ(Run({"--save-presets", QString::fromStdString(target)}).status, 0);
    const std::string saved = test::ReadAll(target);
    home.Write("real/Presets.xml", "");  // an empty file is no store yet
    const std::string link = home.File("link.xml");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    const Result r = Run({"--save-presets", QString::fromStdString(link)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_EQ(test::ReadAll(target), saved);
    EXPECT_EQ(Entries(home.File("real")), std::set<std::string>{"Presets.xml"});
}

struct UsageCase {
    QStringList arguments;
    const char* message;
};

TEST_F(Cli, UsageErrorsExitWithTwo)
{
    const UsageCase cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--format"}, "needs a value"},
        {{"--list-formats=1"}, "takes no value"},
        {{"--list-presets", "--format", "mp"}, "did you mean \"MP4\""},
        {{"--list-presets", "--format", "zzzzzzzz"}, "see 'pellumar-cli --list-formats'"},
        {{}, "nothing to do"},
        {{"/some/file.avi"}, "--format NAME is needed to convert files"},
        {{"--list-presets", "/some/file.avi"}, "take no files to convert"},
        {{"--format", "MP3"}, "--format needs --list-presets, --export-presets or files"},
        {{"--import-presets", "p.xml", "/some/file.avi"}, "take no files to convert"},
        {{"--export-presets"}, "needs a value (FILE)"},
    };
    for (const UsageCase& c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(Cli, HelpAndVersion)
{
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--list-formats", "--list-presets", "--format NAME", "--presets-file PATH",
          "--save-presets PATH", "--export-presets FILE", "--import-presets FILE",
          "\"Imported N presets", "--version", "--crop L,T,R,B|auto", "--jobs N|auto"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pellumar-cli 1.0.7\n");
}

TEST_F(Cli, ExportedPresetsAreImportedUnderNamesOfTheirOwn)
{
    const std::string sent = home.File("to a friend/mp3.xml");
    const Result exported =
        Run({"--export-presets", QString::fromStdString(sent), "--format", "mp3"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Exported 4 presets to '" + sent + "'.\n");
    EXPECT_EQ(test::ReadAll(sent).find("<Format Name=\"MP4\""), std::string::npos);

    const Result imported = Run({"--import-presets", QString::fromStdString(sent)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 4 presets.\n");
    EXPECT_TRUE(imported.err.empty()) << imported.err;
    // Written to the store: the next run lists them after the format's own, under new names,
    // neither default nor favourite.
    const auto lines = Lines(Run({"--list-presets", "--format", "MP3"}).out);
    ASSERT_EQ(lines.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto own = Fields(lines[i]);
        const auto copy = Fields(lines[i + 4]);
        EXPECT_EQ(copy[2], own[2] + " (2)");
        EXPECT_EQ(copy[3], "-");
        EXPECT_EQ(copy[4], "-");
        EXPECT_EQ(copy[5], own[5]);
    }

    // Every format's presets go out in the store's own form.
    const std::string all = home.File("all.xml");
    ASSERT_EQ(Run({"--export-presets", QString::fromStdString(all)}).status, 0);
    EXPECT_EQ(test::ReadAll(all), test::ReadAll(UserStore()));
}

TEST_F(Cli, ImportCountsWhatItSkips)
{
    const std::string file = home.Write(
        "mixed.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"Tiny\" Favorite=\"1\"><Audio Format=\"mp3\" Channels=\"1\" "
        "SampleRate=\"8000\" BitRate=\"16000\" Disable=\"0\"/></Preset>"
        "<Preset Name=\"Odd\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"1\" "
        "SampleRate=\"8000\" BitRate=\"12345\" Disable=\"0\"/></Preset></Format>"
        "<Format Name=\"MP5\"><Preset Name=\"x\" Favorite=\"0\"/></Format></Group>"
        "</Factory></Presets>");
    const Result r = Run(
        {"--import-presets", QString::fromStdString(file), "--list-presets", "--format", "MP3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "Imported 1 preset, skipped 2 (1 of a format this program does not have, 1 with a "
              "missing value or one their codec does not take).");
    EXPECT_EQ(Fields(lines[5])[2], "Tiny");
    EXPECT_EQ(Fields(lines[5])[4], "-");
}

TEST_F(Cli, RefusedImportChangesNothing)
{
    ASSERT_EQ(Run({"--list-formats"}).status, 0);  // the first run writes the per-user store
    Age(UserStore());
    const Node store = Look(UserStore());
    const std::string foreign =
        home.Write("foreign.xml", "<Presets><Factory Name=\"Someone Else\"/></Presets>");
    const std::string video = home.Write("clip.mp4", std::string("\0\0\0\x18"
                                                                 "ftypmp42",
                                                                 12));
    for (const std::string& path : {foreign, video, home.File("missing.xml"), home.Path()}) {
        const Result r = Run({"--import-presets", QString::fromStdString(path), "--list-formats"});
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("Cannot import presets from '" + path + "': it "), std::string::npos)
            << r.err;
    }
    EXPECT_NE(Run({"--import-presets", QString::fromStdString(foreign)})
                  .err.find("it belongs to \"Someone Else\""),
              std::string::npos);
    EXPECT_EQ(Look(UserStore()), store);
}

TEST_F(Cli, ImportIntoAStoreThatCannotBeWrittenFails)
{
    const std::string sent = home.File("mp3.xml");
    ASSERT_EQ(Run({"--export-presets", QString::fromStdString(sent), "--format", "MP3"}).status, 0);
    std::filesystem::remove(UserStore());
    ASSERT_EQ(mkfifo(UserStore().c_str(), 0600), 0);
    const Result r = Run({"--import-presets", QString::fromStdString(sent)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("Cannot import presets: the preset store '" + UserStore() +
                         "' cannot be written"),
              std::string::npos)
        << r.err;
}

// A presets file of `presets` MP3 presets named "<stem> 1", "<stem> 2", ...
std::string Mp3PresetsFile(const std::string& stem, int presets)
{
    std::string xml =
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\">"
        "<Format Name=\"MP3\">";
    for (int i = 1; i <= presets; ++i) {
        xml += "<Preset Name=\"" + stem + " " + std::to_string(i) +
               "\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"2\" SampleRate=\"44100\" "
               "BitRate=\"128000\" Disable=\"0\"/></Preset>";
    }
    return xml + "</Format></Group></Factory></Presets>";
}

// Imports run at once, on a store that does not exist yet: each adds to what the one before
// wrote, so every imported preset is in the store at the end.
TEST_F(Cli, ImportsAtOnceAllLand)
{
    constexpr int kImports = 8;
    std::vector<std::unique_ptr<QProcess>> imports;
    std::set<std::string> expected;
    for (int i = 0; i < kImports; ++i) {
        const std::string stem = "Set " + std::to_string(i);
        const std::string file =
            home.Write("in/" + std::to_string(i) + ".xml", Mp3PresetsFile(stem, 2));
        expected.insert({stem + " 1", stem + " 2"});
        auto& process = imports.emplace_back(std::make_unique<QProcess>());
        test::PrepareProgram(*process, QStringLiteral(PELLUMAR_CLI_PATH),
                             {"--import-presets", file}, test::CliEnvironment(home));
        process->setStandardInputFile(QProcess::nullDevice());
    }
    // Saves of the whole store over itself, among the imports: each writes what it read.
    ASSERT_EQ(Run({"--list-formats"}).status, 0);
    std::vector<std::unique_ptr<QProcess>> saves;
    for (int i = 0; i < kImports / 2; ++i) {
        auto& process = saves.emplace_back(std::make_unique<QProcess>());
        test::PrepareProgram(*process, QStringLiteral(PELLUMAR_CLI_PATH),
                             {"--save-presets", UserStore()}, test::CliEnvironment(home));
        process->setStandardInputFile(QProcess::nullDevice());
    }
    for (std::size_t i = 0; i < imports.size(); ++i) {
        imports[i]->start();
        if (i < saves.size())
            saves[i]->start();
    }
    for (auto& process : imports) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        EXPECT_EQ(process->readAllStandardOutput().toStdString(), "Imported 2 presets.\n");
    }
    for (auto& process : saves) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    std::set<std::string> listed;
    for (const std::string& line : Lines(Run({"--list-presets", "--format", "MP3"}).out)) {
        const std::string name = Fields(line)[2];
        if (name.rfind("Set ", 0) == 0) {
            EXPECT_TRUE(listed.insert(name).second) << name;
        }
    }
    EXPECT_EQ(listed, expected);
    // The lock's file stays beside the store.
    EXPECT_EQ(Entries(home.File("data/Korvane/Drennick")),
              (std::set<std::string>{"Presets.xml", "Presets.xml.lock"}));
}

// An export of some presets over the store in use would lose all others: refused by every
// path that leads to it, --overwrite or not, and the store is left as it is.
TEST_F(Cli, ExportOntoTheStoreInUseIsRefused)
{
    ASSERT_EQ(Run({"--list-formats"}).status, 0);  // the first run writes the per-user store
    const std::string chosen = home.File("chosen.xml");
    ASSERT_EQ(Run({"--save-presets", QString::fromStdString(chosen)}).status, 0);
    const std::string link = home.File("link.xml");
    const std::string hardLink = home.File("hard.xml");
    ASSERT_EQ(symlink(UserStore().c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(UserStore().c_str(), hardLink.c_str()), 0);
    const Node user = Look(UserStore());
    const Node named = Look(chosen);
    const struct {
        std::string target;
        std::string store;
        QStringList more;
    } cases[] = {
        {UserStore(), UserStore(), {}},
        {link, UserStore(), {"--overwrite"}},
        {hardLink, UserStore(), {"--overwrite"}},
        {home.File("data/Korvane/../Korvane/Drennick/Presets.xml"), UserStore(), {}},
        {chosen, chosen, {"--presets-file", QString::fromStdString(chosen), "--overwrite"}},
    };
    for (const auto& c : cases) {
        const Result r = Run(
            QStringList{"--export-presets", QString::fromStdString(c.target), "--format", "MP3"} +
            c.more);
        EXPECT_EQ(r.status, 2) << c.target;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "pellumar-cli: Will not export the presets to '" + c.target +
                             "': it is the preset store in use ('" + c.store +
                             "'); it is left as it is.\n");
    }
    EXPECT_EQ(Look(UserStore()), user);
    EXPECT_EQ(Look(chosen), named);
    EXPECT_EQ(Lines(Run({"--list-presets"}).out).size(),
              Lines(Run({"--list-presets", "--presets-file", QString::fromStdString(chosen)}).out)
                  .size());
}

// An export does not replace a presets file that is there already unless asked to; a new or
// empty file is written either way.
TEST_F(Cli, ExportOverAPresetsFileNeedsOverwrite)
{
    const std::string sent = home.File("sent.xml");
    ASSERT_EQ(Run({"--export-presets", QString::fromStdString(sent), "--format", "MP3"}).status, 0);
    const Node first = Look(sent);
    const Result again = Run({"--export-presets", QString::fromStdString(sent)});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "pellumar-cli: Will not export the presets to '" + sent +
                             "': it holds presets already; it is left as it is (--overwrite "
                             "replaces it).\n");
    EXPECT_EQ(Look(sent), first);

    const Result replaced = Run({"--export-presets", QString::fromStdString(sent), "--overwrite"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(test::ReadAll(sent).find("<Format Name=\"MP4\""), std::string::npos);
    const std::string empty = home.Write("empty.xml", "");
    EXPECT_EQ(Run({"--export-presets", QString::fromStdString(empty)}).status, 0);
}

// Names from a file may hold anything. An import replaces what a listing or a terminal cannot
// show, and says so; a store written by hand keeps its names, and the listing escapes them as
// the result lines escape paths, so that every preset stays one line of six fields.
TEST_F(Cli, PresetNamesNeverReachTheTerminalRaw)
{
    const std::string odd = home.Write(
        "odd.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"tab&#9;new&#10;cr&#13;esc&#27;[2Jbel&#7;del&#127;\" Favorite=\"0\"><Audio "
        "Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/>"
        "</Preset><Preset Name=\"\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" "
        "SampleRate=\"0\" BitRate=\"160000\" Disable=\"0\"/></Preset><Preset Name=\"bad\xFF\" "
        "Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" "
        "BitRate=\"192000\" Disable=\"0\"/></Preset></Format></Group></Factory></Presets>");
    const Result imported = Run({"--import-presets", QString::fromStdString(odd)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Imported 3 presets (3 renamed: their names were empty or held control characters "
              "or bytes that are not UTF-8).\n");
    auto lines = Lines(Run({"--list-presets", "--format", "MP3"}).out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Fields(lines[4])[2], "tab new cr esc [2Jbel del ");
    EXPECT_EQ(Fields(lines[5])[2], "Imported Preset");
    EXPECT_EQ(Fields(lines[6])[2], "bad\xEF\xBF\xBD");

    const std::string byHand = home.Write(
        "by hand.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"a&#9;b&#10;c\\d&#27;[31m&#133;\" Favorite=\"1\"><Audio Format=\"mp3\" "
        "Channels=\"0\" SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/></Preset>"
        "</Format></Group></Factory></Presets>");
    const Result listed = Run(
        {"--presets-file", QString::fromStdString(byHand), "--list-presets", "--format", "MP3"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 1u);
    const auto fields = Fields(lines[0]);
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[2], "a\\tb\\nc\\\\d\\x1b[31m\\xc2\\x85");
    EXPECT_EQ(fields[4], "favorite");
}

TEST_F(Cli, UnwritableSaveTargetFails)
{
    const std::string file = home.Write("plain-file", "x");
    const Result r = Run({"--save-presets", QString::fromStdString(file + "/Presets.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the preset store to"), std::string::npos);
}

}  // namespace
}  // namespace pellumar
