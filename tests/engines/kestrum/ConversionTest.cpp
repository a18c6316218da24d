// What one conversion through the engine's entry does beyond the presets: ranges, crop, size
// limit, replacement audio, tags, the snapshot, cancel, and the failures that must leave every
// file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <thread>

#include "core/engine/ArgumentLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

// The numbers the tests expect follow from this shape, so a change here shifts them: cropping 10
// and 30 columns leaves 600 of the 640, and an unshortened conversion lasts 3 s.
std::string Clip()
{
    test::ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.rate = "25";
    spec.sampleRate = 48000;
    spec.seconds = 3;
    return test::CachedClip("conversion-640x480-3s.mp4", spec);
}

// The rate of 22050 Hz differs from the 48000 Hz of the main clip, so probing an output tells
// which of the two inputs its sound came from. The length of 1.5 s enters the expected durations
// as well.
std::string VoiceClip()
{
    test::ClipSpec spec;
    spec.video = false;
    spec.channels = 1;
    spec.sampleRate = 22050;
    spec.seconds = 1.5;
    spec.audioCodec = "pcm_s16le";
    return test::CachedClip("voice-mono-22050.wav", spec);
}

// Every file in `folder`, hidden ones included.
QStringList FilesIn(const std::string& folder)
{
    // The names come without the folder and in QDir's default order by name, so two listings can
    // be compared directly. Including hidden files makes a leftover under a dot name show up;
    // subfolders are not listed.
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
}

// One engine serves the whole suite through a static pointer, while each test gets its own folder
// and can therefore check exactly which files a run left there.
class Conversion : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        // Failure inherits this pointer but is a suite of its own, with its own set-up and
        // tear-down. The reset keeps the pointer from dangling between the two.
        s_engine = nullptr;
    }

    // " encoder -i "input" <options> "output"" with the paths quoted as the program does.
    static std::string Line(const std::string& input, const std::string& options,
                            const std::string& output)
    {
        // The options stand between the input and the output, so this form fits one input only.
        // Tests with a second input, which needs its own -i and -map, build the line themselves.
        return " encoder -i " + QuotePath(input) + " " + options + " " + QuotePath(output);
    }

    static EngineEntry* s_engine;
    test::TempDir dir;
};

EngineEntry* Conversion::s_engine = nullptr;

TEST_F(Conversion, RangeCropAndProgress)
{
    const std::string out = dir.File("range.mp4");
    const EngineEntry::Run run = s_engine->Convert(
        Line(Clip(),
             "-ss 00:00:00.500 -t 00:00:01.000 -cropleft 10 -croptop 20 -cropright 30 "
             "-cropbottom 40 -f mp4 -vcodec mpeg4 -acodec libfaac -y",
             out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(run.started, 1);
    EXPECT_EQ(run.ended, 1);
    // Progress counts in milliseconds of the chosen range, not of the input: one second of the 3 s
    // clip gives 1000.
    EXPECT_EQ(run.total, 1000);
    ASSERT_FALSE(run.positions.empty());
    EXPECT_NEAR(static_cast<double>(run.positions.back()), 1000, 60);
    // Sorted allows equal neighbours, so a position may be reported twice but may not go back.
    EXPECT_TRUE(std::is_sorted(run.positions.begin(), run.positions.end()));

    const test::ProbedFile probed = test::Probe(out);
    const test::ProbedStream* video = probed.First("video");
    ASSERT_NE(video, nullptr);
    // 640 less 10 on the left and 30 on the right is 600; 480 less 20 at the top and 40 at the
    // bottom is 420. Four different margins would expose a mix-up between width and height.
    EXPECT_EQ(video->width, 600);
    EXPECT_EQ(video->height, 420);
    // A second of 25 frames, and one more: the range starts between two frames, so the first
    // one after its start is repeated into the output's first slot, as the ffmpeg program does.
    EXPECT_EQ(test::CountVideoFrames(out), 26);
    EXPECT_NEAR(probed.duration, 1.0, 0.06);
    // The output must be the only file left, so a temporary file that outlives the run fails the
    // test.
    EXPECT_EQ(FilesIn(dir.Path()), QStringList{"range.mp4"});
}

TEST_F(Conversion, SizeLimitStopsTheOutput)
{
    // At 4000000 bit/s the 3 s of video would come to about 1.5 MB, so the limit of 100000 bytes
    // falls well before the end of the clip.
    const std::string out = dir.File("limited.avi");
    const EngineEntry::Run run =
        s_engine->Convert(Line(Clip(),
                               "-fs 100000 -f avi -vcodec mpeg4 -b 4000000 -acodec "
                               "libmp3lame -y",
                               out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const qint64 size = QFileInfo(QString::fromStdString(out)).size();
    // The lower bound rules out a run that stops at once and stays under the limit with next to
    // nothing written. The duration checked below shows that the end was cut off, as the input
    // lasts 3 s.
    EXPECT_GT(size, 50000);
    EXPECT_LE(size, 100000);  // never past the limit
    EXPECT_LT(test::Probe(out).duration, 2.5);
}

TEST_F(Conversion, ReplacementAudioWithOffset)
{
    const std::string out = dir.File("voice.mp4");
    // The offset stands before the second -i because it applies to the input that follows it. The
    // maps then take the picture from input 0 and the sound from input 1.
    const std::string line = " encoder -i " + QuotePath(Clip()) + " -itsoffset 00:00:01.000 -i " +
                             QuotePath(VoiceClip()) +
                             " -map 0:0 -map 1:0 -f mp4 -vcodec mpeg4 -acodec libfaac -y " +
                             QuotePath(out);
    const EngineEntry::Run run = s_engine->Convert(line);
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const test::ProbedFile probed = test::Probe(out);
    const test::ProbedStream* audio = probed.First("audio");
    ASSERT_NE(audio, nullptr);
    // The voice's shape proves where the audio came from; the offset shows in its length.
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(audio->sampleRate, 22050);
    // The offset of 1.0 s plus the voice's 1.5 s ends at 2.5 s. Adding start time and duration
    // gives the same sum whether the file stores the delay as a later start or as silence in
    // front.
    EXPECT_NEAR(audio->startTime + audio->duration, 2.5, 0.1);
    EXPECT_EQ(probed.Count("video"), 1);
}

TEST_F(Conversion, TagsAreWrittenAsTheyAre)
{
    const std::string out = dir.File("tags.mp4");
    // The title looks like an option with an output path, and the author holds quotes and a
    // backslash; both must come through quoting as one argument. The album has a letter of two
    // UTF-8 bytes.
    const std::string line =
        " encoder -i " + QuotePath(Clip()) + " -t 00:00:00.500 -title " +
        QuoteArgument("x -y /some/file") + " -author " + QuoteArgument("Ann \"A\" \\ B") +
        " -copyright C" + " -comment " + QuoteArgument("two words") + " -album " +
        QuoteArgument("\xC3\x84lbum") +
        " -year 2007 -track 3 -f mp4 -vcodec mpeg4 -acodec libfaac -y " + QuotePath(out);
    const EngineEntry::Run run = s_engine->Convert(line);
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const test::ProbedFile probed = test::Probe(out);
    // A missing tag makes at() throw, which also fails the test. The author is read back under the
    // key artist and the year under date.
    EXPECT_EQ(probed.tags.at("title"), "x -y /some/file");
    EXPECT_EQ(probed.tags.at("artist"), "Ann \"A\" \\ B");
    EXPECT_EQ(probed.tags.at("copyright"), "C");
    EXPECT_EQ(probed.tags.at("comment"), "two words");
    EXPECT_EQ(probed.tags.at("album"), "\xC3\x84lbum");
    EXPECT_EQ(probed.tags.at("date"), "2007");
    EXPECT_EQ(probed.tags.at("track"), "3");
    // If the title were split at its spaces, its -y and path could be taken for options, and this
    // file might appear.
    EXPECT_FALSE(QFileInfo::exists("/some/file"));
}

// The formats of today take a range, crop margins, tags and a replacement audio as the others
// do; Opus is written at 48 kHz whatever the audio's rate.
TEST_F(Conversion, ModernFormatsTakeRangeCropTagsAndReplacementAudio)
{
    const struct {
        const char* name;
        const char* options;
        const char* video;  // ffprobe's name; nullptr for sound alone
        const char* audio;
        int sampleRate;
    } rows[] = {
        {"h265.mkv", "-f matroska -vcodec libx265 -quality 30 -speed 1 -acodec libopus", "hevc",
         "opus", 48000},
        {"av1.webm", "-f webm -vcodec libsvtav1 -quality 40 -speed 12 -acodec libopus", "av1",
         "opus", 48000},
        {"vp9.webm", "-f webm -vcodec libvpx-vp9 -quality 40 -speed 5 -acodec libopus", "vp9",
         "opus", 48000},
        {"h265.mp4", "-f mp4 -vcodec libx265 -quality 30 -speed 1 -acodec libfaac", "hevc", "aac",
         22050},
        {"sound.flac", "-vn -f flac -acodec flac", nullptr, "flac", 22050},
        {"sound.m4a", "-vn -f ipod -acodec alac", nullptr, "alac", 22050},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string out = dir.File(row.name);
        // The range starts at 0.5 s and takes 1.0 s, which uses the 1.5 s voice exactly to its
        // end. The crop margins are also passed in the rows for sound alone, where they must not
        // make the run fail.
        const std::string line =
            " encoder -i " + QuotePath(Clip()) + " -i " + QuotePath(VoiceClip()) +
            " -map 0:0 -map 1:0 -ss 00:00:00.500 -t 00:00:01.000 -cropleft 10 -croptop 20 "
            "-cropright 30 -cropbottom 40 -title " +
            QuoteArgument("A title") + " " + row.options + " -y " + QuotePath(out);
        const EngineEntry::Run run = s_engine->Convert(line);
        ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
        const test::ProbedFile probed = test::Probe(out);
        EXPECT_NEAR(probed.duration, 1.0, 0.1);
        // The count is looked at first so that a missing title compares as an empty string and
        // fails only this check, instead of throwing and ending the remaining rows.
        EXPECT_EQ(probed.tags.count("title") ? probed.tags.at("title") : "", "A title");
        const test::ProbedStream* audio = probed.First("audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->codec, row.audio);
        EXPECT_EQ(audio->channels, 1);  // the replacement's
        EXPECT_EQ(audio->sampleRate, row.sampleRate);
        const test::ProbedStream* video = probed.First("video");
        // A row without a video codec must have no video stream at all, and the size checks below
        // would have nothing to look at.
        if (row.video == nullptr) {
            EXPECT_EQ(video, nullptr);
            continue;
        }
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec, row.video);
        EXPECT_EQ(video->width, 600);
        EXPECT_EQ(video->height, 420);
    }
    // The rows write into the same folder under different names, so the count equals the number of
    // rows only if no run left an extra file.
    EXPECT_EQ(FilesIn(dir.Path()).size(), std::size(rows));
}

TEST_F(Conversion, SnapshotIsOnePngPicture)
{
    // The .tmp ending says nothing about the picture format, so PNG has to be chosen without help
    // from the file name.
    const std::string image = dir.File("~VXab12.tmp");
    // One second at a rate of 1/1 gives a single picture.
    const EngineEntry::Run run = s_engine->Convert(
        " encoder -i " + QuotePath(Clip()) +
        " -ss 00:00:01.000 -t 00:00:01.000 -f image2 -r 1/1 -y " + QuotePath(image));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const test::ProbedFile probed = test::Probe(image);
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "png");
    EXPECT_EQ(probed.streams[0].width, 640);
    EXPECT_EQ(probed.streams[0].height, 480);
    // A PNG file starts with the byte 0x89 followed by these three letters, hence the offset of 1.
    EXPECT_EQ(test::ReadAll(image).substr(1, 3), "PNG");
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1);
}

TEST_F(Conversion, AdaptedValuesAreReported)
{
    const std::string out = dir.File("adapted.mpg");
    // Each of these values is one the format cannot take as given: both sides of the frame are
    // odd, MPEG-1 video has no rate of 15, and 200 kbit/s lies between the MP2 steps 192 and 224.
    // The run must adapt them and still succeed.
    const EngineEntry::Run run = s_engine->Convert(
        Line(Clip(),
             "-t 00:00:00.500 -f mpeg -vcodec mpeg1video -s 641x361 -r 15/1 -acodec mp2 "
             "-ab 200000 -y",
             out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    // Joining the statuses makes the checks independent of their order and of other messages in
    // between, and a failed check prints them all.
    const std::string statuses = [&] {
        std::string all;
        for (const std::string& s : run.statuses)
            all += s + "\n";
        return all;
    }();
    EXPECT_NE(statuses.find("Frame size 641x361 changed to 642x362"), std::string::npos)
        << statuses;
    EXPECT_NE(statuses.find("Frame rate 15/1 changed to"), std::string::npos) << statuses;
    EXPECT_NE(statuses.find("Audio bit rate 200 kbit/s changed to 192 kbit/s"), std::string::npos)
        << statuses;
    const test::ProbedStream* video = test::Probe(out).First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 642);
}

TEST_F(Conversion, CancelLeavesTheTargetAsItWas)
{
    // At the first question (while the input opens) and a little later (while it converts).
    for (const int cancelAt : {0, 3}) {
        // The target is written anew on each pass, so the second one does not depend on what the
        // first left behind.
        const std::string out = dir.Write("keep.mp4", "precious");
        const EngineEntry::Run run = s_engine->Convert(
            Line(Clip(), "-f mp4 -vcodec libx264 -s 1280x960 -acodec libfaac -y", out), cancelAt);
        EXPECT_NE(run.result, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], "Stopped.");
        // The count of questions starts at 0, so a cancel at 3 is the fourth one. An equal count
        // shows that the engine asks no more once it has been told to stop.
        EXPECT_EQ(run.cancelQueries, cancelAt + 1);
        EXPECT_EQ(run.ended, 1);
        EXPECT_EQ(test::ReadAll(out), "precious");
        EXPECT_EQ(FilesIn(dir.Path()), QStringList{"keep.mp4"});
    }
}

// Both threads go through the same engine object, but each fills its own result and writes its own
// file. The results are read only after both joins.
TEST_F(Conversion, TwoRunsAtOnce)
{
    EngineEntry::Run first;
    EngineEntry::Run second;
    std::thread a([&] {
        first = s_engine->Convert(
            Line(Clip(), "-f avi -vcodec mpeg4 -acodec libmp3lame -y", dir.File("a.avi")));
    });
    std::thread b([&] {
        second = s_engine->Convert(
            Line(Clip(), "-f flv -vcodec flv -acodec libmp3lame -ar 22050 -y", dir.File("b.flv")));
    });
    a.join();
    b.join();
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(second.result, 0);
    // A count of 1 in each result shows that the callbacks of one run did not end up in the other.
    EXPECT_EQ(first.started, 1);
    EXPECT_EQ(second.started, 1);
    EXPECT_EQ(test::Probe(dir.File("a.avi")).format, "avi");
    EXPECT_EQ(test::Probe(dir.File("b.flv")).format, "flv");
}

// A PCM WAV header claiming `bits` bits per sample, followed by a little data.
std::string WavWithBits(std::uint16_t bits)
{
    const std::uint32_t rate = 8000;
    const std::uint16_t channels = 1;
    // The division drops the remainder: 0 bits give a block of 0 bytes, and 255 bits give 31. The
    // byte rate below follows from it, 8000 * 31 = 248000 in the second case.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    const std::string data(800, '\x40');
    std::string wav;
    // Writes the lowest byte first, as RIFF wants it, whatever the byte order of the machine: 836
    // is 0x344 and becomes 44 03 00 00.
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the fmt chunk with its head
    // and 8 for the head of the data chunk make 36, plus the 800 bytes of data.
    wav += "RIFF";
    put(static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * blockAlign, 4);
    put(blockAlign, 2);
    put(bits, 2);
    wav += "data";
    put(static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. An input of <clip> stands for the shared clip.
struct FailureCase {
    const char* name;
    std::string input;  // relative to the test folder unless absolute
    std::string options;
    std::string output;   // likewise
    const char* message;  // part of the one message the run must give
};

class Failure : public Conversion, public testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, LeavesEverythingAsItWas)
{
    const FailureCase& c = GetParam();
    // Each case gets the full set of files, whichever one it uses, so the checks at the end are
    // the same for all of them.
    dir.Write("zero.mp4", "");
    dir.Write("notes.txt", "just some words, not a film\n");
    dir.Write("existing.mp4", "precious");
    const std::string whole = test::ReadAll(Clip());
    dir.Write("truncated.mp4", whole.substr(0, 2048));
    dir.Write("copy.mp4", whole);
    // The case that writes to file/out.mp4 finds a plain file where the folder should be. That
    // fails for every user, unlike a folder without write permission, which root could still write
    // to.
    dir.Write("file", "a file, not a folder");
    dir.Write("bits0.wav", WavWithBits(0));
    dir.Write("bits255.wav", WavWithBits(255));

    const auto path = [&](const std::string& p) {
        return p.empty() || p[0] == '/' ? p : dir.File(p);
    };
    // The listing has to follow the writes above and precede the run, or the comparison at the end
    // would not show what the run itself changed.
    const QStringList before = FilesIn(dir.Path());
    const std::string input = c.input == "<clip>" ? Clip() : path(c.input);
    const EngineEntry::Run run = s_engine->Convert(Line(input, c.options, path(c.output)));
    EXPECT_NE(run.result, 0);
    // This check stops the test when there is no message, so the next line can index the first
    // one.
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find(c.message), std::string::npos) << run.messages[0];
    // A run that fails before converting anything must still report its start and its end, once
    // each.
    EXPECT_EQ(run.started, 1);
    EXPECT_EQ(run.ended, 1);
    EXPECT_EQ(FilesIn(dir.Path()), before);
    EXPECT_EQ(test::ReadAll(dir.File("existing.mp4")), "precious");
    // Here the input is also the output and -y allows replacing, so this shows that the refusal
    // comes before the file is touched.
    EXPECT_EQ(test::ReadAll(dir.File("copy.mp4")), whole);
}

// The range case starts at 60 s, far past the 3 s of the clip. The truncated case asks only that
// the message name the file, not for a particular reason. The function at the end turns the name
// of a case into its test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    testing::Values(
        FailureCase{"missing", "missing.mp4", "-f mp4 -y", "out.mp4", "does not exist"},
        FailureCase{"zero_bytes", "zero.mp4", "-f mp4 -y", "out.mp4", "is not a media file"},
        FailureCase{"truncated", "truncated.mp4", "-f mp4 -y", "out.mp4", "truncated.mp4"},
        FailureCase{"not_media", "notes.txt", "-f mp4 -y", "out.mp4", "is not a media file"},
        FailureCase{"folder_input", "/tmp", "-f mp4 -y", "out.mp4", "is not a regular file"},
        FailureCase{"unwritable_folder", "<clip>", "-f mp4 -y", "file/out.mp4",
                    "Cannot write into the folder"},
        FailureCase{"existing_without_y", "<clip>", "-f mp4", "existing.mp4", "already exists"},
        FailureCase{"input_is_output", "copy.mp4", "-f mp4 -y", "copy.mp4",
                    "is the input file itself"},
        FailureCase{"unknown_option", "<clip>", "-f mp4 -zoom 2 -y", "out.mp4",
                    "Unknown option \"-zoom\""},
        FailureCase{"bad_value", "<clip>", "-f mp4 -s huge -y", "out.mp4",
                    "Invalid value \"huge\" for the option \"-s\""},
        FailureCase{"no_encoder", "<clip>", "-f avi -vcodec msmpeg4v1 -y", "out.avi",
                    "\"msmpeg4v1\""},
        FailureCase{"wav_0_bits", "bits0.wav", "-f mp3 -acodec libmp3lame -y", "out.mp3",
                    "The audio stream of the input is in a coding the engine does not know"},
        FailureCase{"wav_255_bits", "bits255.wav", "-f mp3 -acodec libmp3lame -y", "out.mp3",
                    "The audio stream of the input is in a coding the engine does not know"},
        FailureCase{"range_past_end", "<clip>", "-ss 00:01:00.000 -f mp4 -y", "out.mp4",
                    "Nothing of the input lies in the chosen range"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
