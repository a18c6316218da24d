#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <set>
#include <sstream>

#include "support/TempDir.h"

namespace pellumar {
namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString(home.File("data")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File("config")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PELLUMAR_CLI_PATH), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        Result result;
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    std::string UserStore() const { return home.File("data/Korvane/Drennick/Presets.xml"); }

    test::TempDir home;
};

TEST_F(Cli, ListFormats)
{
    const Result r = Run({"--list-formats"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 29u);
    std::set<std::string> categories;
    for (const std::string& line : lines) {
        ASSERT_EQ(Fields(line).size(), 6u) << line;
        categories.insert(Fields(line)[0]);
    }
    EXPECT_EQ(categories, (std::set<std::string>{"Videos", "Audios", "Devices", "Flash"}));
    EXPECT_EQ(lines[0], "Videos\tMP4\t.mp4\tmp4\taac,amr_nb,amr_wb\tmpeg4,h264,h263,xvid");
    EXPECT_EQ(lines[7], "Videos\tGIF\t.gif\tgif\t\tgif");
    EXPECT_EQ(lines[8], "Audios\tMP3\t.mp3\tmp3\tmp3\t");
    EXPECT_EQ(Fields(lines[28])[1], "SWF");
}

TEST_F(Cli, ListPresetsWithDefaultsAndFavourites)
{
    const Result r = Run({"--list-presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 66u);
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
    EXPECT_EQ(Lines(after.out).size(), 66u + 29u);
    EXPECT_EQ(Run({"--presets-file=" + QString::fromStdString(saved), "--list-presets"}).out,
              before.out);
}

TEST_F(Cli, EditedStoreIsUsedAndDamagedStoreFallsBack)
{
    const std::string store = home.Write(
        "mine.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"Tiny\" Favorite=\"1\"><Audio Format=\"mp3\" Channels=\"1\" "
        "SampleRate=\"8000\" BitRate=\"16000\" Disable=\"0\"/></Preset></Format></Group>"
        "</Factory></Presets>");
    const Result edited = Run({"--presets-file", QString::fromStdString(store), "--list-presets"});
    ASSERT_EQ(edited.status, 0) << edited.err;
    ASSERT_EQ(Lines(edited.out).size(), 1u);
    EXPECT_EQ(Fields(Lines(edited.out)[0])[2], "Tiny");

    const std::string damaged = home.Write("damaged.xml", "<Presets><Factory Name=");
    const Result fallback =
        Run({"--presets-file", QString::fromStdString(damaged), "--list-presets"});
    ASSERT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_EQ(Lines(fallback.out).size(), 66u);
    // The damaged file is kept beside the rewritten store.
    EXPECT_EQ(test::ReadAll(damaged + ".bak"), "<Presets><Factory Name=");
    EXPECT_EQ(Lines(Run({"--presets-file", QString::fromStdString(damaged), "--list-presets"}).out)
                  .size(),
              66u);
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
        {{"--format", "MP3"}, "--format needs --list-presets or files to convert"},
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
    for (const char* option : {"--list-formats", "--list-presets", "--format NAME",
                               "--presets-file PATH", "--save-presets PATH", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Result version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pellumar-cli 1.0.7\n");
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
