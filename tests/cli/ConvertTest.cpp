// pellumar-cli converting real clips with the real engine, run as a program: the usage errors,
// folders, playlists, per-file settings, the dry run, exit statuses, Stop by Ctrl+C, several
// jobs, and the overwrite question on a pseudo-terminal. Outputs are checked with ffprobe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/app/StopSignals.h"
#include "core/engine/ArgumentLine.h"
#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

using Result = test::ProgramResult;
using test::Lines;

// The summary line pellumar-cli writes for one item.
std::string SummaryLine(const std::string& outcome, const std::string& input,
                        const std::string& output)
{
    return outcome + "\t" + input + "\t" + output;
}

// The names in a folder, hidden ones included.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Copy(const std::string& from, const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

test::ClipSpec SmallSpec(double seconds)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = seconds;
    spec.sampleRate = 22050;
    return spec;
}

std::string SmallClip(double seconds = 1.0)
{
    return test::CachedClip(
        "cli-160x120-" + std::to_string(static_cast<int>(seconds * 10)) + ".mp4",
        SmallSpec(seconds));
}

std::string Tone()
{
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 1.5;
    spec.audioCodec = "libmp3lame";
    spec.channels = 1;
    return test::CachedClip("cli-tone-15.mp3", spec);
}

// Runs the built pellumar-cli with its own settings and data folders (the media cache comes
// with the environment), without a terminal.
class Convert : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SmallClip().empty()) << "the ffmpeg program makes the test clips";
        fs::create_directories(Out());
    }

    void Prepare(QProcess& process, const std::vector<std::string>& arguments) const
    {
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
    }

    Result Run(const std::vector<std::string>& arguments) const
    {
        QProcess process;
        Prepare(process, arguments);
        return test::RunToEnd(process);
    }

    std::string Out() const { return work.File("out"); }
    std::string Out(const std::string& name) const { return work.File("out/" + name); }

    test::TempDir home;
    test::TempDir work;
};

struct UsageCase {
    std::vector<std::string> arguments;
    std::string message;
};

TEST_F(Convert, UsageErrorsExitWithTwoAndWriteNothing)
{
    const std::string clip = SmallClip();
    const std::string text = work.Write("notes.txt", "not media");
    const UsageCase cases[] = {
        {{clip}, "--format NAME is needed to convert files"},
        {{"--format", "mpx", clip}, "unknown format \"mpx\"; did you mean \"MP4\", \"MP3\""},
        {{"--format", "MP3", "--preset", "good", clip},
         "unknown preset \"good\" of the format \"MP3\"; did you mean \"Good Quality\"?"},
        {{"--format", "MP3", "--preset", "qqqqqqqqqqqq", clip},
         "see 'pellumar-cli --list-presets --format \"MP3\"'"},
        {{"--format", "MP3", "--range", "5-2", clip}, "the end must come after the start"},
        {{"--format", "MP3", "--range", "10", clip}, "a range is START-END"},
        {{"--format", "MP3", "--range", "1:02.5-3", clip}, "'1:02.5' is not a time"},
        {{"--format", "MP3", "--range", "0:00:01.5-3", clip}, "is not a time"},
        {{"--format", "MP3", "--crop", "1,2,3", clip}, "a crop is four numbers L,T,R,B"},
        {{"--format", "MP3", "--crop", "1,2,3,-4", clip}, "for '--crop'"},
        {{"--format", "MP3", "--jobs", "0", clip}, "a whole number from 1 to 64, or auto"},
        {{"--format", "MP3", "--jobs", "Auto", clip}, "invalid value 'Auto' for '--jobs'"},
        {{"--format", "MP3", "--jobs", "two", clip}, "invalid value 'two' for '--jobs'"},
        {{"--format", "MP3", "--size-limit", "0", clip}, "for '--size-limit'"},
        {{"--format", "MP3", "--year", "20x1", clip}, "for '--year'"},
        {{"--format", "MP3", "--output-dir", work.File("missing folder"), clip},
         "the output folder '"},
        {{"--format", "MP3", "--output-dir", text, clip}, "does not exist"},
        {{"--format", "MP3", "--output-dir", Out(), "--same-as-input", clip}, "exclude each other"},
        {{"--format", "MP3", "--overwrite", "--skip-existing", clip}, "exclude each other"},
        {{"--format", "MP3", "--audio", text, clip},
         "the replacement audio '" + text + "' is not a file with audio"},
        {{"--list-formats", clip}, "take no files to convert"},
    };
    for (const UsageCase& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        if (std::find(arguments.begin(), arguments.end(), "--output-dir") == arguments.end() &&
            std::find(arguments.begin(), arguments.end(), "--same-as-input") == arguments.end())
            arguments.insert(arguments.begin(), {"--output-dir", Out()});
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'pellumar-cli --help'"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_TRUE(Names(Out()).empty());
    EXPECT_EQ(Names(work.Path()), (std::set<std::string>{"notes.txt", "out"}));
}

TEST_F(Convert, FolderWithAndWithoutSubfoldersPassesOverFilesThatAreNotMedia)
{
    const std::string media = work.File("media");
    const std::string top = Copy(SmallClip(), media + "/top clip.mp4");
    const std::string deep = Copy(Tone(), media + "/sub/deep.mp3");
    work.Write("media/readme.txt", "not media");
    work.Write("media/fake.mp4", "not media either");

    const Result flat = Run({"--format", "MP3", "--output-dir", Out(), media});
    ASSERT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(Lines(flat.out),
              (std::vector<std::string>{SummaryLine("converted", top, Out("top clip.mp3"))}));
    EXPECT_EQ(Names(Out()), (std::set<std::string>{"top clip.mp3"}));
    const test::ProbedFile probed = test::Probe(Out("top clip.mp3"));
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.format, "mp3");
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "mp3");
    EXPECT_NE(flat.err.find("Converted 1, failed 0, skipped 0"), std::string::npos) << flat.err;

    // With subfolders; the existing output is skipped by request and left as it is.
    const std::string before = test::ReadAll(Out("top clip.mp3"));
    const Result nested =
        Run({"--format", "MP3", "--output-dir", Out(), "-s", "--skip-existing", media});
    ASSERT_EQ(nested.status, 0) << nested.err;
    const std::vector<std::string> nestedLines = Lines(nested.out);
    EXPECT_EQ(std::set<std::string>(nestedLines.begin(), nestedLines.end()),
              (std::set<std::string>{SummaryLine("skipped", top, Out("top clip.mp3")),
                                     SummaryLine("converted", deep, Out("sub/deep.mp3"))}));
    EXPECT_EQ(test::ReadAll(Out("top clip.mp3")), before);
    EXPECT_EQ(test::Probe(Out("sub/deep.mp3")).format, "mp3");

    // Without a terminal to ask on, existing outputs are skipped too, with a note.
    const Result again = Run({"--format", "MP3", "--output-dir", Out(), "-s", media});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Lines(again.out).size(), 2u);
    for (const std::string& line : Lines(again.out))
        EXPECT_EQ(line.rfind("skipped\t", 0), 0u) << line;
    EXPECT_NE(again.err.find("'" + Out("sub/deep.mp3") + "' exists already; skipped"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(test::ReadAll(Out("top clip.mp3")), before);

    // The program's default filter applies unless --filter replaces it; a filter that takes
    // none of the media leaves nothing to convert.
    home.Write("config/Korvane/Drennick.conf", "[Settings]\nDefaultFilter=*.wmv\n");
    const Result byDefault = Run({"--format", "MP3", "--output-dir", Out(), "-s", media});
    EXPECT_EQ(byDefault.status, 1);
    EXPECT_NE(byDefault.err.find("No media files to convert."), std::string::npos);
    const Result filtered =
        Run({"--format", "MP3", "--output-dir", Out(), "-s", "--filter", "*.mp3;*.ogg", media});
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_EQ(Lines(filtered.out),
              std::vector<std::string>{SummaryLine("skipped", deep, Out("sub/deep.mp3"))});
}

TEST_F(Convert, ScannedFolderTreeIsKeptInTheOutputFolderUnlessFlat)
{
    // Repeated names in several subfolders; names with blanks, quotes and non-ASCII.
    const std::string music = work.File("Music");
    const std::string top = Copy(Tone(), music + "/01.mp3");
    const std::string first = Copy(Tone(), music + "/Ärtist 'one'/Album \"A\"/01.mp3");
    const std::string second = Copy(Tone(), music + "/Band/Album \"A\"/01.mp3");
    const std::string loose = Copy(SmallClip(), work.File("loose/01.mp4"));

    const Result kept = Run({"--format", "WAV", "--output-dir", Out(), "-s", music, loose});
    ASSERT_EQ(kept.status, 0) << kept.err;
    const std::vector<std::string> keptLines = Lines(kept.out);
    EXPECT_EQ(std::set<std::string>(keptLines.begin(), keptLines.end()),
              (std::set<std::string>{
                  SummaryLine("converted", top, Out("01.wav")),
                  SummaryLine("converted", first, Out("Ärtist 'one'/Album \"A\"/01.wav")),
                  SummaryLine("converted", second, Out("Band/Album \"A\"/01.wav")),
                  // A file given by itself keeps the flat rule; it meets the top one's output.
                  SummaryLine("skipped", loose, Out("01.wav"))}));
    EXPECT_EQ(test::Probe(Out("Band/Album \"A\"/01.wav")).format, "wav");
    EXPECT_EQ(test::Probe(Out("Ärtist 'one'/Album \"A\"/01.wav")).format, "wav");

    // --flat: every output straight in the folder; the repeated names meet one output.
    const std::string flatOut = work.File("flat");
    fs::create_directories(flatOut);
    const Result flat =
        Run({"--format", "WAV", "--output-dir", flatOut, "--flat", "-s", "--overwrite", music});
    ASSERT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(Lines(flat.out).size(), 3u) << flat.out;
    EXPECT_EQ(Names(flatOut), (std::set<std::string>{"01.wav"}));
}

TEST_F(Convert, KeptFolderTreeFailuresAreTheItemsOwn)
{
    const std::string music = work.File("Music");
    const std::string blocked = Copy(Tone(), music + "/Artist/01.mp3");
    const std::string fine = Copy(Tone(), music + "/Other/02.mp3");
    // A video-only clip cannot become MP3: its folder is made, then removed again.
    test::ClipSpec silent = SmallSpec(1.0);
    silent.audioStreams = 0;
    const std::string mute =
        Copy(test::CachedClip("cli-silent-160x120.mp4", silent), music + "/Mute/Deep/03.mp4");
    // A file where a subfolder of the output tree would go.
    const std::string inTheWay = work.Write("out/Artist", "the user's own file");

    const Result r = Run({"--format", "MP3", "--output-dir", Out(), "-s", music});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find(SummaryLine("converted", fine, Out("Other/02.mp3"))), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(SummaryLine("failed", blocked, Out("Artist/01.mp3"))), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("'" + inTheWay + "': a file of that name is there"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(SummaryLine("failed", mute, Out("Mute/Deep/03.mp3"))), std::string::npos)
        << r.out;
    EXPECT_EQ(test::ReadAll(inTheWay), "the user's own file");
    EXPECT_EQ(Names(Out()), (std::set<std::string>{"Artist", "Other"}));
}

TEST_F(Convert, PlaylistWithRelativeEntriesConvertsBesideTheInputs)
{
    Copy(SmallClip(), work.File("media/first clip.mp4"));
    Copy(Tone(), work.File("media/zweite Ü 'quoted'.mp3"));
    const std::string list = work.Write("lists/mix.m3u",
                                        "#EXTM3U\n../media/first clip.mp4\n"
                                        "../media/missing.mp4\n../media/zweite Ü 'quoted'.mp3\n");

    const Result r = Run({"--format", "WAV", "--same-as-input", list, work.File("nothing here")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("'" + work.File("nothing here") + "' names no file or folder"),
              std::string::npos)
        << r.err;
    const std::string firstOut = work.File("media/first clip.wav");
    const std::string secondOut = work.File("media/zweite Ü 'quoted'.wav");
    // Entries are taken from the playlist's folder.
    const std::string via = work.File("lists/../media/");
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{
                  SummaryLine("converted", via + "first clip.mp4", via + "first clip.wav"),
                  SummaryLine("converted", via + "zweite Ü 'quoted'.mp3",
                              via + "zweite Ü 'quoted'.wav")}));
    for (const std::string& output : {firstOut, secondOut}) {
        const test::ProbedFile probed = test::Probe(output);
        EXPECT_EQ(probed.format, "wav") << output;
        ASSERT_EQ(probed.Count("audio"), 1) << output;
        EXPECT_EQ(probed.First("audio")->codec.rfind("pcm_", 0), 0u) << output;
    }
    EXPECT_TRUE(Names(Out()).empty());
}

TEST_F(Convert, DryRunPrintsTheEngineLineOfEachItemAndConvertsNothing)
{
    const std::string clip = Copy(SmallClip(2.0), work.File("in/my clip.mp4"));
    const std::string tone = Tone();
    const Result r =
        Run({"--format", "MP4", "--output-dir", Out(), "--dry-run", "--title",
             "Title with \"quotes\" and blanks", "--year", "2001", "--range", "0.5-0:00:01.500",
             "--crop", "2,4,6,8", "--size-limit", "100", "--audio", tone, clip});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Lines(r.out).size(), 1u) << r.out;
    const std::vector<std::string> tokens = SplitArgumentLine(Lines(r.out)[0]);
    const auto after = [&tokens](const std::string& option) {
        std::vector<std::string> values;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == option)
                values.push_back(tokens[i + 1]);
        }
        return values;
    };
    EXPECT_EQ(after("-i"), (std::vector<std::string>{clip, tone}));
    EXPECT_EQ(after("-title"), std::vector<std::string>{"Title with \"quotes\" and blanks"});
    EXPECT_EQ(after("-year"), std::vector<std::string>{"2001"});
    EXPECT_EQ(after("-ss"), std::vector<std::string>{"00:00:00.500"});
    EXPECT_EQ(after("-t"), std::vector<std::string>{"00:00:01.000"});
    EXPECT_EQ(after("-fs"), std::vector<std::string>{"102400"});
    EXPECT_EQ(after("-cropleft"), std::vector<std::string>{"2"});
    EXPECT_EQ(after("-cropbottom"), std::vector<std::string>{"8"});
    EXPECT_EQ(after("-map"), (std::vector<std::string>{"0:0", "1:0"}));
    ASSERT_GE(tokens.size(), 2u);
    EXPECT_EQ(tokens[tokens.size() - 2], "-y");
    EXPECT_EQ(tokens.back(), Out("my clip.mp4"));
    EXPECT_TRUE(Names(Out()).empty());
}

// The values that follow `option` in an engine line's tokens.
std::vector<std::string> ValuesAfter(const std::vector<std::string>& tokens,
                                     const std::string& option)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == option)
            values.push_back(tokens[i + 1]);
    }
    return values;
}

TEST_F(Convert, OutOfRangePresetNumbersGiveTheCodecDefaults)
{
    // A hand-edited store whose numbers would wrap in 32 bits or that no encoder could take.
    const std::string store = work.Write(
        "hostile.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Videos\"><Format Name=\"MP4\">"
        "<Preset Name=\"Hostile\" Favorite=\"0\"><Audio Format=\"aac\" Channels=\"4294967297\" "
        "SampleRate=\"-44100\" BitRate=\"99999999999999\" Disable=\"0\"/><Video Format=\"mpeg4\" "
        "Size=\"100000x100000\" FrameRate=\"2147483647/1\" BitRate=\"99999999999999\" "
        "Disable=\"0\"/></Preset></Format></Group></Factory></Presets>");
    const std::string clip = Copy(SmallClip(1.0), work.File("in/clip.mp4"));
    const std::vector<std::string> convert = {"--presets-file", store, "--format", "MP4",
                                              "--output-dir",   Out()};

    std::vector<std::string> dryRun = convert;
    dryRun.insert(dryRun.end(), {"--dry-run", clip});
    const Result dry = Run(dryRun);
    ASSERT_EQ(dry.status, 0) << dry.err;
    ASSERT_EQ(Lines(dry.out).size(), 1u) << dry.out;
    const std::vector<std::string> tokens = SplitArgumentLine(Lines(dry.out)[0]);
    // mpeg4's defaults: 320x240, 25 fps, 2500 kbit/s; aac's: stereo, 44100 Hz, 128 kbit/s.
    ASSERT_EQ(ValuesAfter(tokens, "-b"), std::vector<std::string>{"2500000"});
    ASSERT_EQ(ValuesAfter(tokens, "-r"), std::vector<std::string>{"25/1"});
    ASSERT_EQ(ValuesAfter(tokens, "-s"), std::vector<std::string>{"320x240"});
    EXPECT_EQ(ValuesAfter(tokens, "-ac"), std::vector<std::string>{"2"});
    EXPECT_EQ(ValuesAfter(tokens, "-ar"), std::vector<std::string>{"44100"});
    EXPECT_EQ(ValuesAfter(tokens, "-ab"), std::vector<std::string>{"128000"});

    std::vector<std::string> real = convert;
    real.push_back(clip);
    const Result r = Run(real);
    ASSERT_EQ(r.status, 0) << r.err;
    const test::ProbedFile probed = test::Probe(Out("clip.mp4"));
    ASSERT_TRUE(probed.ok);
    const test::ProbedStream* video = probed.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->frameRate, "25/1");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_NEAR(probed.duration, 1.0, 0.15);
    EXPECT_LE(test::CountVideoFrames(Out("clip.mp4")), 26);
}

TEST_F(Convert, PerFileSettingsReachTheOutput)
{
    const std::string clip = Copy(SmallClip(2.0), work.File("in/clip.mp4"));
    const Result r = Run({"--format", "MP4", "--output-dir", Out(), "--range", "0.5-1.5", "--title",
                          "A title with blanks", "--audio", Tone(), clip});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::ProbedFile probed = test::Probe(Out("clip.mp4"));
    ASSERT_TRUE(probed.ok);
    EXPECT_NE(probed.format.find("mp4"), std::string::npos);
    EXPECT_EQ(probed.Count("video"), 1);
    EXPECT_EQ(probed.Count("audio"), 1);
    EXPECT_NEAR(probed.duration, 1.0, 0.15);
    EXPECT_EQ(probed.tags.count("title") ? probed.tags.at("title") : "", "A title with blanks");
}

TEST_F(Convert, AFailedItemMakesTheRunFailWithoutStoppingTheOthers)
{
    // The MP3 input would be replaced by its own output: that item fails, the next converts.
    const std::string mp3 = Copy(Tone(), work.File("in/song.mp3"));
    const std::string clip = Copy(SmallClip(), work.File("in/clip.mp4"));
    const std::string before = test::ReadAll(mp3);
    const Result r = Run({"--format", "MP3", "--same-as-input", "--jobs", "2", mp3, clip});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{SummaryLine("failed", mp3, mp3),
                                        SummaryLine("converted", clip, work.File("in/clip.mp3"))}));
    EXPECT_NE(r.err.find("pellumar-cli: " + mp3 + ": The output \"song.mp3\" would replace"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Converted 1, failed 1, skipped 0"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadAll(mp3), before);
}

TEST_F(Convert, SeveralJobsGiveTheSameOutputsInTheSameOrder)
{
    const std::vector<std::string> inputs = {
        Copy(SmallClip(2.0), work.File("in/a.mp4")), Copy(Tone(), work.File("in/b.mp3")),
        Copy(SmallClip(1.0), work.File("in/c.mp4")), Copy(SmallClip(1.5), work.File("in/d.mp4"))};
    const auto convert = [&](const std::string& folder, const std::string& jobs) {
        fs::create_directories(folder);
        std::vector<std::string> arguments = {"--format", "MP3",    "--output-dir",
                                              folder,     "--jobs", jobs};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines;
        for (const std::string& line : Lines(r.out))
            lines.push_back(line.substr(0, line.rfind('/')));  // the folder differs
        return lines;
    };
    const std::vector<std::string> one = convert(work.File("one"), "1");
    const std::vector<std::string> two = convert(work.File("two"), "2");
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], SummaryLine("converted", inputs[0], work.File("one")));
    EXPECT_EQ(two,
              (std::vector<std::string>{SummaryLine("converted", inputs[0], work.File("two")),
                                        SummaryLine("converted", inputs[1], work.File("two")),
                                        SummaryLine("converted", inputs[2], work.File("two")),
                                        SummaryLine("converted", inputs[3], work.File("two"))}));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
        const std::string single = test::ReadAll(work.File(std::string("one/") + name));
        ASSERT_FALSE(single.empty()) << name;
        EXPECT_TRUE(single == test::ReadAll(work.File(std::string("two/") + name))) << name;
    }

    // "auto" picks a count of its own and changes nothing else.
    const std::vector<std::string> chosen = convert(work.File("auto"), "auto");
    ASSERT_EQ(chosen.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(chosen[i], SummaryLine("converted", inputs[i], work.File("auto"))) << i;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        EXPECT_EQ(test::ReadAll(work.File(std::string("auto/") + name)),
                  test::ReadAll(work.File(std::string("one/") + name)))
            << name;
}

// A pseudo-terminal for the program's standard input and error.
class Terminal {
public:
    Terminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slavePath = ptsname(m_master);
        // Held open so that reading never fails between the program's opening and closing.
        m_slave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 30;
        ioctl(m_master, TIOCSWINSZ, &size);
    }
    ~Terminal()
    {
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    bool Ok() const { return m_slave >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }
    const std::string& Screen() const { return m_screen; }

    // Reads what the program wrote for up to `ms`.
    void Drain(int ms)
    {
        pollfd waiting{m_master, POLLIN, 0};
        while (poll(&waiting, 1, ms) > 0) {
            char buffer[4096];
            const ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                return;
            m_screen.append(buffer, static_cast<std::size_t>(got));
            ms = 0;
        }
    }

    // Reads until the screen holds `text` `count` times, or the time is up.
    bool WaitFor(const std::string& text, int count, int ms = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (Count(text) < count && timer.elapsed() < ms)
            Drain(50);
        return Count(text) >= count;
    }

    void Type(const std::string& text)
    {
        EXPECT_EQ(write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

private:
    int Count(const std::string& text) const
    {
        int count = 0;
        for (std::size_t at = m_screen.find(text); at != std::string::npos;
             at = m_screen.find(text, at + 1))
            ++count;
        return count;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_screen;
};

TEST_F(Convert, CtrlCStopsTheRunAndLeavesNoPartialFile)
{
    // Converted for minutes: the first item is under way whenever the signal comes.
    const std::string clip = test::LongConversionClip();
    ASSERT_FALSE(clip.empty());
    const std::string first = Copy(clip, work.File("in/first.mkv"));
    const std::string second = Copy(clip, work.File("in/second.mkv"));
    work.Write("out/keep.txt", "mine");
    work.Write("out/other.mp4", "also mine");

    // Progress goes to a terminal, so the live line shows when the conversion is under way.
    Terminal terminal;
    ASSERT_TRUE(terminal.Ok());
    QProcess process;
    Prepare(process,
            {"--format", "MP4", "--preset", "H.264 Format", "--output-dir", Out(), first, second});
    process.setStandardErrorFile(QString::fromStdString(terminal.SlavePath()));
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    // The time left shows once part of the first item is done (its first ten seconds, 250
    // frames: under a full load that may take a while).
    ASSERT_TRUE(terminal.WaitFor(" left", 1, 240000)) << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("\r[1/2] first.mkv  "), std::string::npos);
    EXPECT_TRUE(test::HasPartFile(Out())) << "the engine writes the item, under no name yet";
    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    while (!process.waitForFinished(50))
        terminal.Drain(0);
    terminal.Drain(100);

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(Lines(process.readAllStandardOutput().toStdString()),
              (std::vector<std::string>{SummaryLine("stopped", first, Out("first.mp4")),
                                        SummaryLine("not started", second, Out("second.mp4"))}));
    EXPECT_NE(terminal.Screen().find("pellumar-cli: " + first + ": Stopped."), std::string::npos)
        << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("Stopped: 1 cut short, 1 not started."), std::string::npos)
        << terminal.Screen();
    EXPECT_EQ(Names(Out()), (std::set<std::string>{"keep.txt", "other.mp4"}));
    EXPECT_EQ(test::ReadAll(Out("keep.txt")), "mine");
    EXPECT_EQ(test::ReadAll(Out("other.mp4")), "also mine");
}

TEST_F(Convert, OverwriteQuestionOnATerminal)
{
    const std::string a = Copy(SmallClip(), work.File("in/a.mp4"));
    const std::string b = Copy(SmallClip(1.5), work.File("in/b.mp4"));
    work.Write("out/a.mp3", "old a");
    work.Write("out/b.mp3", "old b");

    Terminal terminal;
    ASSERT_TRUE(terminal.Ok());
    QProcess process;
    Prepare(process, {"--format", "MP3", "--output-dir", Out(), a, b});
    process.setStandardInputFile(QString::fromStdString(terminal.SlavePath()));
    process.setStandardErrorFile(QString::fromStdString(terminal.SlavePath()));
    process.start();
    ASSERT_TRUE(process.waitForStarted());

    const std::string prompt = "[y] Yes, [a] Yes to All, [n] No, [o] No to All, [c] Cancel: ";
    ASSERT_TRUE(terminal.WaitFor(prompt, 1)) << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("The output folder already contains a file named:\r\n"
                                     "'a.mp3'\r\nWould you like to overwrite the existing file?"),
              std::string::npos)
        << terminal.Screen();
    terminal.Type("perhaps\n");  // no answer: asked again
    ASSERT_TRUE(terminal.WaitFor(prompt, 2)) << terminal.Screen();
    terminal.Type("n\n");
    ASSERT_TRUE(terminal.WaitFor("'b.mp3'", 1)) << terminal.Screen();
    ASSERT_TRUE(terminal.WaitFor(prompt, 3)) << terminal.Screen();
    terminal.Type("Y\n");
    while (!process.waitForFinished(50))
        terminal.Drain(0);
    terminal.Drain(100);

    EXPECT_EQ(process.exitCode(), 0) << terminal.Screen();
    EXPECT_EQ(Lines(process.readAllStandardOutput().toStdString()),
              (std::vector<std::string>{SummaryLine("skipped", a, Out("a.mp3")),
                                        SummaryLine("converted", b, Out("b.mp3"))}));
    EXPECT_EQ(test::ReadAll(Out("a.mp3")), "old a");
    EXPECT_EQ(test::Probe(Out("b.mp3")).format, "mp3");
    EXPECT_NE(terminal.Screen().find("Converted 1, failed 0, skipped 1"), std::string::npos)
        << terminal.Screen();
}

TEST_F(Convert, ResultLinesEscapeTabsNewlinesAndBackslashes)
{
    const std::string input = Copy(SmallClip(), work.File("in/tab\there\nnew \\ line.mp4"));
    const Result r = Run({"--format", "MP3", "--output-dir", Out(), input});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string folder = work.File("in/");
    EXPECT_EQ(Lines(r.out), std::vector<std::string>{
                                SummaryLine("converted", folder + "tab\\there\\nnew \\\\ line.mp4",
                                            Out("tab\\there\\nnew \\\\ line.mp3"))});
    EXPECT_EQ(test::Probe(Out("tab\there\nnew \\ line.mp3")).format, "mp3");

    const Result help = Run({"--help"});
    EXPECT_NE(help.out.find("a backslash, a newline and a tab are written as \\\\, \\n\nand \\t"),
              std::string::npos)
        << help.out;
}

// The shape of the first video stream's picture as it is shown ("4:3"), by ffprobe.
std::string ShownAspect(const std::string& path)
{
    std::string out;
    if (test::RunProgram("ffprobe",
                         {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=display_aspect_ratio", "-of", "csv=p=0", path},
                         &out) != 0)
        return "failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// --crop auto cuts the black bars each file shows and skips a file without video. The preset's
// size is "Auto": the output is the cropped 320x200 picture at its own size, 8:5, not 4:3.
TEST_F(Convert, CropAutoCutsTheBlackBarsOfEachFile)
{
    fs::create_directories(work.File("in"));
    const std::string clip = work.File("in/letterbox.mp4");
    // Bars of 20 rows above and below the picture, and a sound track.
    const std::vector<std::string> make = {"-hide_banner",
                                           "-loglevel",
                                           "error",
                                           "-y",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc2=s=320x200:r=10:d=1,pad=320:240:0:20",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "sine=duration=1",
                                           "-c:v",
                                           "mpeg4",
                                           "-q:v",
                                           "2",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-c:a",
                                           "aac",
                                           clip};
    ASSERT_EQ(test::RunProgram("ffmpeg", make), 0);
    ASSERT_EQ(ShownAspect(clip), "4:3");
    const std::string tone = Copy(Tone(), work.File("in/tone.mp3"));

    const Result dry =
        Run({"--format", "MP4", "--output-dir", Out(), "--dry-run", "--crop", "auto", clip});
    ASSERT_EQ(dry.status, 0) << dry.err;
    ASSERT_EQ(Lines(dry.out).size(), 1u) << dry.out;
    const std::vector<std::string> tokens = SplitArgumentLine(Lines(dry.out)[0]);
    EXPECT_EQ(ValuesAfter(tokens, "-croptop"), std::vector<std::string>{"20"});
    EXPECT_EQ(ValuesAfter(tokens, "-cropbottom"), std::vector<std::string>{"20"});
    EXPECT_TRUE(ValuesAfter(tokens, "-cropleft").empty());
    EXPECT_TRUE(ValuesAfter(tokens, "-cropright").empty());

    const Result r = Run({"--format", "MP4", "--output-dir", Out(), "--crop", "auto", clip, tone});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{SummaryLine("converted", clip, Out("letterbox.mp4")),
                                        SummaryLine("skipped", tone, Out("tone.mp4"))}));
    EXPECT_NE(r.err.find("pellumar-cli: " + tone + ": has no video"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Converted 1, failed 0, skipped 1"), std::string::npos) << r.err;
    EXPECT_EQ(Names(Out()), std::set<std::string>{"letterbox.mp4"});
    const test::ProbedFile probed = test::Probe(Out("letterbox.mp4"));
    ASSERT_NE(probed.First("video"), nullptr);
    EXPECT_EQ(probed.First("video")->width, 320);
    EXPECT_EQ(probed.First("video")->height, 200);
    EXPECT_EQ(ShownAspect(Out("letterbox.mp4")), "8:5");

    // A format without video has no picture to crop: nothing is looked for or skipped.
    const Result audio =
        Run({"--format", "MP3", "--output-dir", Out(), "--crop", "auto", clip, tone});
    ASSERT_EQ(audio.status, 0) << audio.err;
    EXPECT_NE(audio.err.find("MP3 writes no video; --crop auto looks for no borders"),
              std::string::npos)
        << audio.err;
    EXPECT_NE(audio.err.find("Converted 2, failed 0, skipped 0"), std::string::npos) << audio.err;
}

// A range given for the batch is not bent to fit a file it does not fit: an input that ends
// before the range starts is skipped; one that ends inside the range converts to its end.
TEST_F(Convert, AnInputThatEndsBeforeTheRangeStartsIsSkipped)
{
    const std::string one = Copy(SmallClip(1.0), work.File("in/one second.mp4"));
    const std::string two = Copy(SmallClip(2.0), work.File("in/two seconds.mp4"));
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(Out());
        fs::create_directories(Out());
        const Result r = Run({"--format", "MP3", "--output-dir", Out(), "--jobs", jobs, "--range",
                              "1.5-5", one, two});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                                    SummaryLine("skipped", one, Out("one second.mp3")),
                                    SummaryLine("converted", two, Out("two seconds.mp3"))}));
        EXPECT_NE(r.err.find("pellumar-cli: " + one +
                             ": the range starts at 00:00:01.500, at or after the end of the file"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("Converted 1, failed 0, skipped 1"), std::string::npos) << r.err;
        EXPECT_EQ(Names(Out()), std::set<std::string>{"two seconds.mp3"});
        EXPECT_NEAR(test::Probe(Out("two seconds.mp3")).duration, 0.5, 0.15);
    }

    // The dry run leaves the skipped item out.
    const Result dry =
        Run({"--format", "MP3", "--output-dir", Out(), "--dry-run", "--range", "1.5-5", one, two});
    ASSERT_EQ(dry.status, 0) << dry.err;
    ASSERT_EQ(Lines(dry.out).size(), 1u) << dry.out;
    EXPECT_EQ(SplitArgumentLine(Lines(dry.out)[0]).back(), Out("two seconds.mp3"));
    EXPECT_NE(dry.err.find(one + ": the range starts at"), std::string::npos) << dry.err;
}

// One item's output would replace what another item reads: both items are refused before
// anything is written, with one job or several.
TEST_F(Convert, AnOutputThatWouldReplaceAnotherItemsInputIsRefused)
{
    const std::string mp3 = Copy(Tone(), work.File("d/song.mp3"));
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 1;
    spec.audioCodec = "pcm_s16le";
    const std::string wav =
        Copy(test::CachedClip("cli-tone-10.wav", spec), work.File("d/song.wav"));
    const std::string before = test::ReadAll(wav);
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const Result r =
            Run({"--format", "WAV", "--same-as-input", "--overwrite", "--jobs", jobs, mp3, wav});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Lines(r.out), (std::vector<std::string>{SummaryLine("failed", mp3, wav),
                                                          SummaryLine("failed", wav, wav)}));
        EXPECT_NE(r.err.find("pellumar-cli: " + mp3 + ": The output \"song.wav\" would replace \"" +
                             wav + "\", which item 2 of this run reads; it is not written."),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pellumar-cli: " + wav +
                             ": The output \"song.wav\" would replace a file this item reads"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(test::ReadAll(wav), before);
        EXPECT_EQ(Names(work.File("d")), (std::set<std::string>{"song.mp3", "song.wav"}));
    }
}

// An input cut short after its length was written (a truncated download): the output is
// converted but much shorter than the file claims, and the summary says so; the exit status
// stays that of a converted item.
TEST_F(Convert, AShortOutputIsNamedInTheSummary)
{
    const std::string clip = test::CachedClip("cli-160x120-30.mkv", SmallSpec(3.0));
    ASSERT_FALSE(clip.empty());
    const std::string cut = Copy(clip, work.File("in/cut.mkv"));
    fs::resize_file(cut, fs::file_size(cut) / 4);
    const std::string whole = Copy(clip, work.File("in/whole.mkv"));
    const Result r = Run({"--format", "MP3", "--output-dir", Out(), cut, whole});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{SummaryLine("short", cut, Out("cut.mp3")),
                                        SummaryLine("converted", whole, Out("whole.mp3"))}));
    const double seconds = test::Probe(Out("cut.mp3")).duration;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 2.7);
    EXPECT_NEAR(test::Probe(Out("whole.mp3")).duration, 3.0, 0.15);
    EXPECT_NE(r.err.find("pellumar-cli: " + cut + ": The output \"cut.mp3\" lasts 00:00:00."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("less than the expected 00:00:03.0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Converted 2 (1 short), failed 0, skipped 0"), std::string::npos) << r.err;
}

// Waits until the output folder holds more than `names`, or the engine holds an output without
// a name there: the engine is writing.
bool WaitForWriting(const std::string& folder, const std::set<std::string>& names)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        if (Names(folder) != names || test::HasPartFile(folder))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Whether `signal` waits to be taken by process `pid` (its shared pending set).
bool Pending(qint64 pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// Waits until `process` holds `signal` pending no longer: a signal waits there while every
// thread blocks it (the signal thread takes the stop signals; any thread blocks all signals for
// a moment while it makes a thread), and goes as soon as one takes it or, ignored, drops it.
// False when the process ended first or a minute passed (a guard against a hang only).
bool WaitUntilTaken(QProcess& process, int signal)
{
    const QDeadlineTimer deadline(60000);
    while (Pending(process.processId(), signal)) {
        if (process.waitForFinished(1) || deadline.hasExpired())
            return false;
    }
    return true;
}

// Reads standard error of `process` (its read channel) into `err` until it holds `text`; false
// when the process ended or a minute passed first (a guard against a hang only).
bool WaitForError(QProcess& process, std::string& err, const std::string& text)
{
    const QDeadlineTimer deadline(60000);
    while (err.find(text) == std::string::npos) {
        if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        err += process.readAllStandardError().toStdString();
    }
    return true;
}

// The path and size of the output the engine is writing into `folder` (a part file, or one
// without a name); an empty path when there is none.
std::pair<std::string, std::uintmax_t> PartFile(const std::string& folder)
{
    const std::string path = test::OutputBeingWritten(folder);
    if (path.empty())
        return {};
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return {path, error ? 0 : size};
}

// Waits until the engine's temporary file in `folder` has grown past its present size while
// `process` runs: the item is still being converted. False when the file went away (the item
// ended) or the process ended.
bool WaitForGrowth(QProcess& process, const std::string& folder)
{
    const auto [name, size] = PartFile(folder);
    if (name.empty())
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        const auto [now, grown] = PartFile(folder);
        if (now != name)
            return false;
        if (grown > size)
            return true;
        if (process.waitForFinished(5))
            return false;
    }
    return false;
}

struct SignalCase {
    const char* name;
    int signal;
    bool stops;  // else the signal is ignored and the run goes on
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class Signals : public Convert, public testing::WithParamInterface<SignalCase> {};

// Each signal sent while the first of two items is being written (an item converted for
// minutes, so the signal always meets it): the three that ask the process to end stop the run
// as Ctrl+C does, with the summary and no file left behind; the two that only report write
// errors change nothing: the item goes on being written, and a Ctrl+C after them is the first
// stop signal of the run, which it stops as it would have without them.
TEST_P(Signals, WhileConverting)
{
    const SignalCase& c = GetParam();
    const std::string first = Copy(test::LongConversionClip(), work.File("in/first.mkv"));
    const std::string second = Copy(SmallClip(), work.File("in/second.mp4"));
    work.Write("out/keep.txt", "mine");

    // The MPEG-4 preset writes its output steadily, where H.264 of a still picture holds it
    // back for seconds: the growth below shows soon.
    QProcess process;
    Prepare(process, {"--format", "MP4", "--output-dir", Out(), first, second});
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(WaitForWriting(Out(), {"keep.txt"}));
    const auto pid = static_cast<pid_t>(process.processId());
    ASSERT_EQ(kill(pid, c.signal), 0);
    if (!c.stops) {
        // Once the signal has left the pending set, whatever it does is under way: the output
        // growing further and the run stopping as by a first signal show it did nothing.
        ASSERT_TRUE(WaitUntilTaken(process, c.signal));
        ASSERT_TRUE(WaitForGrowth(process, Out())) << "the item goes on being converted";
        ASSERT_EQ(kill(pid, SIGINT), 0);
    }
    ASSERT_TRUE(process.waitForFinished(240000));
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();

    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(process.exitCode(), 1) << err;
    EXPECT_EQ(Lines(out),
              (std::vector<std::string>{SummaryLine("stopped", first, Out("first.mp4")),
                                        SummaryLine("not started", second, Out("second.mp4"))}));
    EXPECT_NE(err.find("pellumar-cli: " + first + ": Stopped."), std::string::npos) << err;
    EXPECT_NE(err.find("Stopped: 1 cut short, 1 not started."), std::string::npos) << err;
    EXPECT_EQ(err.find("quitting"), std::string::npos) << err;
    EXPECT_EQ(Names(Out()), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(test::ReadAll(Out("keep.txt")), "mine");
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals,
                         testing::Values(SignalCase{"SIGINT", SIGINT, true},
                                         SignalCase{"SIGTERM", SIGTERM, true},
                                         SignalCase{"SIGHUP", SIGHUP, true},
                                         SignalCase{"SIGPIPE", SIGPIPE, false},
                                         SignalCase{"SIGXFSZ", SIGXFSZ, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second Ctrl+C half a second after the first quits with 130, but only once the engine has
// removed the file it was writing. The item is converted for minutes, so the first signal meets
// it under way; standard output is a pipe that is already full, so the program is still there
// when the second signal comes, however fast the run unwinds.
TEST_F(Convert, ASecondInterruptQuitsWithoutLeavingTemporaryFiles)
{
    const std::string first = Copy(test::LongConversionClip(), work.File("in/first.mkv"));
    work.Write("out/keep.txt", "mine");
    const std::string fifo = work.File("results");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int pipe = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const std::string block(static_cast<std::size_t>(fcntl(pipe, F_GETPIPE_SZ)), 'x');
    while (write(pipe, block.data(), block.size()) > 0) {
    }

    QProcess process;
    Prepare(process, {"--format", "MP4", "--preset", "H.264 Format", "--output-dir", Out(), first});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QString::fromStdString(fifo));
    process.setReadChannel(QProcess::StandardError);
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(WaitForWriting(Out(), {"keep.txt"}));
    const auto pid = static_cast<pid_t>(process.processId());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    // The second goes once the first was taken, as the item stopped by it shows, and once
    // kSameRequest has passed since then: the program timed the first before it wrote that, and
    // signals sooner after it are the same request.
    std::string err;
    ASSERT_TRUE(WaitForError(process, err, first + ": Stopped.")) << err;
    const auto taken = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - taken < kSameRequest)
        ASSERT_FALSE(process.waitForFinished(10)) << "ended after the first signal";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    close(pipe);
    err += process.readAllStandardError().toStdString();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_NE(err.find("pellumar-cli: quitting"), std::string::npos) << err;
    EXPECT_EQ(Names(Out()), std::set<std::string>{"keep.txt"});
}

// Writing where the system refuses (a pipe nobody reads, a file past the size limit) fails
// with an error instead of killing the program: a closed standard output loses the result
// lines but not the conversion; a file-size limit makes the item fail with the reason.
TEST_F(Convert, WriteErrorsAreReportedInsteadOfEndingTheProgram)
{
    const std::string clip = Copy(SmallClip(2.0), work.File("in/clip.mp4"));

    {
        // Standard output is a pipe whose reader is gone before the program starts, like
        // "| head -c1" that has had its byte: every write to it fails.
        int results[2];
        ASSERT_EQ(pipe2(results, O_CLOEXEC), 0);
        close(results[0]);
        const int writer = results[1];
        QProcess process;
        Prepare(process, {"--format", "MP3", "--output-dir", Out(), clip});
        process.setStandardInputFile(QProcess::nullDevice());
        // Run after QProcess has set up the child's channels: the pipe replaces its output.
        process.setChildProcessModifier([writer] { dup2(writer, STDOUT_FILENO); });
        process.start();
        const bool started = process.waitForStarted();
        close(writer);
        ASSERT_TRUE(started);
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(process.exitCode(), 0) << err;
        EXPECT_NE(err.find("the result lines could not be written to standard output"),
                  std::string::npos)
            << err;
        EXPECT_EQ(test::Probe(Out("clip.mp3")).format, "mp3");
    }

    {
        QProcess process;
        Prepare(process, {"--format", "WAV", "--output-dir", Out(), clip});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setChildProcessModifier([] {
            const rlimit fileSize{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
        });
        process.start();
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(process.exitCode(), 1) << err;
        EXPECT_EQ(Lines(process.readAllStandardOutput().toStdString()),
                  std::vector<std::string>{SummaryLine("failed", clip, Out("clip.wav"))});
        EXPECT_NE(err.find("(File too large)"), std::string::npos) << err;
        EXPECT_EQ(Names(Out()), std::set<std::string>{"clip.mp3"});
    }
}

}  // namespace
}  // namespace pellumar
