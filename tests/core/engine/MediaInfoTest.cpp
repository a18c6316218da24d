#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/ValueText.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/InformationRows.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/MediaQueries.h"
#include "support/Media.h"
#include "support/StreamedMedia.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::ClipSpec;
using test::MakeClip;
using test::Probe;
using test::ProbedFile;
using test::TempDir;
using Rows = std::vector<std::pair<std::string, std::string>>;

// One engine and one set of clips for the whole suite: a video with two audio streams and
// tags, an audio-only file, a video-only file and a text file.
class MediaInfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = std::make_unique<ConversionEngine>();
        std::string error;
        ASSERT_TRUE(s_engine->Load(PELLUMAR_PROGRAM_DIR, error)) << error;
        s_dir = std::make_unique<TempDir>();
        ClipSpec tagged;
        tagged.audioStreams = 2;
        tagged.extra = {
            "-metadata",      "title=Pellumar Clip", "-metadata",   "date=2007", "-metadata",
            "artist=Someone", "-metadata",           "album=Tones", "-metadata", "track=3"};
        s_clip = s_dir->File("tagged.mp4");
        ASSERT_TRUE(MakeClip(s_clip, tagged));
        ClipSpec tone;
        tone.video = false;
        tone.sampleRate = 22050;
        tone.channels = 1;
        s_audio = s_dir->File("tone.m4a");
        ASSERT_TRUE(MakeClip(s_audio, tone));
        ClipSpec silent;
        silent.audioStreams = 0;
        s_video = s_dir->File("silent.mp4");
        ASSERT_TRUE(MakeClip(s_video, silent));
        s_text = s_dir->Write("notes.txt", "no media in here\n");
    }

    static void TearDownTestSuite()
    {
        s_engine.reset();
        s_dir.reset();
    }

    static std::unique_ptr<ConversionEngine> s_engine;
    static std::unique_ptr<TempDir> s_dir;
    static std::string s_clip;
    static std::string s_audio;
    static std::string s_video;
    static std::string s_text;
};

std::unique_ptr<ConversionEngine> MediaInfoTest::s_engine;
std::unique_ptr<TempDir> MediaInfoTest::s_dir;
std::string MediaInfoTest::s_clip;
std::string MediaInfoTest::s_audio;
std::string MediaInfoTest::s_video;
std::string MediaInfoTest::s_text;

// A MediaInfo filled by hand: an AVI with a video, a data stream and two audio streams.
MediaInfo HandMade()
{
    MediaInfo info;
    KestrumMediaInfoBlock& block = info.Block();
    std::strcpy(block.format, "avi");
    block.fileSize = 1234567;
    block.duration = 5025000;
    block.bitRate = 1999999;
    EXPECT_EQ(MediaInfo::AllocateStreams(&block, 4), 0);
    block.streamCount = 4;
    KestrumStreamInfo* s = block.streams;
    s[0].type = KESTRUM_STREAM_VIDEO;
    std::strcpy(s[0].codec, "mpeg4");
    s[0].value0 = 30000;
    s[0].value1 = 1001;
    s[0].value2 = 1500000;
    s[0].width = 640;
    s[0].height = 480;
    s[1].type = 0;  // neither audio nor video
    std::strcpy(s[1].codec, "bin_data");
    s[2].type = KESTRUM_STREAM_AUDIO;
    std::strcpy(s[2].codec, "mp3");
    s[2].value0 = 44100;
    s[2].value1 = 96500;
    s[2].value2 = 1;
    s[3].type = KESTRUM_STREAM_AUDIO;
    std::strcpy(s[3].codec, "ac3");
    s[3].value0 = 48000;
    s[3].value1 = 0;
    s[3].value2 = 6;
    info.IndexStreams();
    return info;
}

// Whether `text` is a positive number written with at most `decimals` decimals and no
// trailing zeros after the point.
bool IsKilobitText(const std::string& text, std::size_t decimals)
{
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > decimals)
        return false;
    if (point != std::string::npos && (fraction.empty() || fraction.back() == '0'))
        return false;
    return std::stod(text) > 0;
}

TEST_F(MediaInfoTest, InspectsStreamsValuesAndTags)
{
    MediaInfo info;
    ASSERT_EQ(Inspect(*s_engine, s_clip, info), 1);
    const ProbedFile probe = Probe(s_clip);
    ASSERT_TRUE(probe.ok);

    EXPECT_EQ(info.Format(), probe.format);
    EXPECT_EQ(info.Block().fileSize, static_cast<std::int64_t>(std::filesystem::file_size(s_clip)));
    EXPECT_EQ(info.DurationMs(), static_cast<std::int32_t>(probe.duration * 1000 + 0.5));
    EXPECT_GT(info.Block().bitRate, 0);
    EXPECT_EQ(info.StreamCount(), 3);
    EXPECT_EQ(info.VideoStreams(), std::vector<std::int16_t>{0});
    EXPECT_EQ(info.AudioStreams(), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(info.SelectedVideoIndex(), 0);
    EXPECT_EQ(info.SelectedAudioIndex(), 1);

    const auto video = info.SelectedVideoValues();
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(video->frameRate, (FrameRate{25, 1}));
    EXPECT_EQ(video->size, (FrameSize{320, 240}));
    EXPECT_GT(video->bitRate, 0);
    const auto audio = info.SelectedAudioValues();
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->sampleRate, 44100);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_GT(audio->bitRate, 0);
    EXPECT_EQ(MediaInfo::CodecName(*info.SelectedVideo()), "mpeg4");
    EXPECT_EQ(MediaInfo::CodecName(*info.SelectedAudio()), "aac");

    EXPECT_EQ(info.Title(), "Pellumar Clip");
    EXPECT_EQ(info.Author(), "Someone");
    EXPECT_EQ(info.Album(), "Tones");
    EXPECT_EQ(info.Block().year, 2007);
    EXPECT_EQ(info.Block().track, 3);

    // Selections accept entries of their own list and -1 only.
    EXPECT_TRUE(info.SelectAudio(2));
    EXPECT_EQ(info.SelectedAudioIndex(), 2);
    EXPECT_FALSE(info.SelectAudio(0));
    EXPECT_FALSE(info.SelectVideo(1));
    EXPECT_EQ(info.SelectedAudioIndex(), 2);
    EXPECT_EQ(info.SelectedVideoIndex(), 0);
    EXPECT_TRUE(info.SelectVideo(-1));
    EXPECT_EQ(info.SelectedVideo(), nullptr);
    EXPECT_FALSE(info.SelectedVideoValues().has_value());

    // A second inspection starts from nothing.
    ASSERT_EQ(Inspect(*s_engine, s_audio, info), 1);
    EXPECT_EQ(info.StreamCount(), 1);
    EXPECT_EQ(info.Title(), "");
    EXPECT_EQ(info.Block().track, -1);
}

TEST_F(MediaInfoTest, AnAudioOnlyFileSelectsNoVideo)
{
    MediaInfo info;
    ASSERT_EQ(Inspect(*s_engine, s_audio, info), 1);
    EXPECT_TRUE(info.VideoStreams().empty());
    EXPECT_EQ(info.SelectedVideoIndex(), -1);
    EXPECT_EQ(info.SelectedVideo(), nullptr);
    EXPECT_FALSE(info.SelectedVideoValues().has_value());
    EXPECT_EQ(info.AudioStreams(), std::vector<std::int16_t>{0});
    const auto audio = info.SelectedAudioValues();
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->sampleRate, 22050);
    EXPECT_EQ(audio->channels, 1);
}

// Subtitle streams are listed apart, in file order, and no stream of theirs (nor a cover, nor
// a record of a type this program does not know) counts as video or audio: the selections and
// the Auto values stay those of the real picture and sound.
TEST_F(MediaInfoTest, SubtitlesCoversAndUnknownTypesAreNeitherVideoNorAudio)
{
    const std::string mkv = test::MakeSubtitledClip(s_dir->Path(), "subtitled.mkv");
    ASSERT_FALSE(mkv.empty());
    MediaInfo info;
    ASSERT_EQ(Inspect(*s_engine, mkv, info), 1);
    EXPECT_EQ(info.VideoStreams(), std::vector<std::int16_t>{0});
    EXPECT_EQ(info.AudioStreams(), (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(info.SubtitleStreams(), (std::vector<std::int16_t>{3, 4}));
    EXPECT_EQ(info.SelectedVideoIndex(), 0);
    EXPECT_EQ(info.SelectedAudioIndex(), 1);
    EXPECT_FALSE(info.SelectVideo(3));
    EXPECT_FALSE(info.SelectAudio(4));
    const std::vector<test::ListedStream> probed = test::ProbeStreamList(mkv);
    ASSERT_EQ(probed.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(MediaInfo::CodecName(*info.Stream(i)), probed[i].codec) << i;
        EXPECT_EQ(MediaInfo::Language(*info.Stream(i)), probed[i].language) << i;
        EXPECT_EQ(MediaInfo::StreamTitle(*info.Stream(i)), probed[i].title) << i;
    }
    EXPECT_EQ(MediaInfo::Language(*info.Stream(4)), "jpn");
    EXPECT_EQ(MediaInfo::StreamTitle(*info.Stream(1)), "Main \xC3\xA4");
    const MediaInfo copy(info);
    EXPECT_EQ(copy.SubtitleStreams(), info.SubtitleStreams());
    info.Reset();
    EXPECT_TRUE(info.SubtitleStreams().empty());

    const std::string song = s_dir->File("cover.mp3");
    ASSERT_TRUE(test::MakeCoveredSong(song));
    ASSERT_EQ(Inspect(*s_engine, song, info), 1);
    ASSERT_EQ(info.StreamCount(), 2);
    ASSERT_TRUE(test::ProbeStreamList(song).at(1).attachedPicture);
    EXPECT_TRUE(info.VideoStreams().empty());
    EXPECT_TRUE(info.SubtitleStreams().empty());
    EXPECT_EQ(info.SelectedVideoIndex(), -1);
    EXPECT_FALSE(info.SelectedVideoValues().has_value());

    // A newer engine's record of a type unknown here is in no list.
    MediaInfo made = HandMade();
    made.Block().streams[1].type = 77;
    made.Block().streams[3].type = KESTRUM_STREAM_SUBTITLE;
    made.IndexStreams();
    EXPECT_EQ(made.VideoStreams(), std::vector<std::int16_t>{0});
    EXPECT_EQ(made.AudioStreams(), std::vector<std::int16_t>{2});
    EXPECT_EQ(made.SubtitleStreams(), std::vector<std::int16_t>{3});
    EXPECT_EQ(made.SelectedAudioValues()->sampleRate, 44100);
}

TEST_F(MediaInfoTest, FilesThatCannotBeInspected)
{
    // A missing file is not handed to the engine: what `info` held stays.
    MediaInfo info;
    ASSERT_EQ(Inspect(*s_engine, s_clip, info), 1);
    EXPECT_EQ(Inspect(*s_engine, s_dir->File("missing.mp4"), info), 0);
    EXPECT_EQ(info.StreamCount(), 3);
    EXPECT_EQ(info.SelectedAudioIndex(), 1);

    // A file the engine cannot read leaves nothing behind.
    for (const std::string& path : {s_text, s_dir->Path()}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(Inspect(*s_engine, s_clip, info), 1);
        EXPECT_EQ(Inspect(*s_engine, path, info), 0);
        EXPECT_EQ(info.StreamCount(), 0);
        EXPECT_TRUE(info.AudioStreams().empty());
        EXPECT_EQ(info.SelectedAudioIndex(), -1);
        EXPECT_EQ(info.SelectedVideoIndex(), -1);
        EXPECT_EQ(info.Format(), "");
        EXPECT_TRUE(info.Empty());
    }
}

TEST_F(MediaInfoTest, RecogniseFlags)
{
    const struct {
        std::string path;
        int flags;
    } cases[] = {
        {s_clip, KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT},
        {s_audio, KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT},
        {s_video, KESTRUM_USABLE_AS_INPUT},
        {s_text, 0},
        {s_dir->File("missing.mp4"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Recognise(*s_engine, c.path), c.flags) << c.path;
}

TEST_F(MediaInfoTest, SnapshotWritesOnePngPicture)
{
    TempDir dir;
    // The program snapshots into a temporary name; the picture is PNG whatever the name says.
    const std::string image = dir.File("~VXsnap.tmp");
    ASSERT_EQ(Snapshot(*s_engine, s_clip, image, 1000), 0);
    const ProbedFile probe = Probe(image);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codec, "png");
    EXPECT_EQ(probe.streams[0].width, 320);
    EXPECT_EQ(probe.streams[0].height, 240);

    // Overwritten by the next snapshot; past the end the first picture stands in.
    EXPECT_EQ(Snapshot(*s_engine, s_clip, image, 0), 0);
    EXPECT_EQ(Probe(image).streams.at(0).codec, "png");
    const std::string late = dir.File("late.png");
    EXPECT_EQ(Snapshot(*s_engine, s_clip, late, 60000), 0);
    EXPECT_EQ(test::ReadAll(late), test::ReadAll(image));
    EXPECT_NE(Snapshot(*s_engine, s_text, dir.File("text.png"), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("text.png")));
    EXPECT_NE(Snapshot(*s_engine, s_audio, dir.File("tone.png"), 1000), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("tone.png")));
}

// The crop dialog asks for the picture at one second: a shorter clip gives its first picture
// instead of none.
TEST_F(MediaInfoTest, SnapshotOfAClipShorterThanTheStartIsItsFirstPicture)
{
    TempDir dir;
    ClipSpec half;
    half.seconds = 0.5;
    half.audioStreams = 0;
    const std::string clip = dir.File("half.mp4");
    ASSERT_TRUE(MakeClip(clip, half));
    const std::string image = dir.File("~VXhalf.tmp");
    ASSERT_EQ(Snapshot(*s_engine, clip, image, 1000), 0);
    const ProbedFile probe = Probe(image);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codec, "png");
    EXPECT_EQ(probe.streams[0].width, 320);
    EXPECT_EQ(probe.streams[0].height, 240);
    const std::string first = dir.File("first.png");
    ASSERT_EQ(Snapshot(*s_engine, clip, first, 0), 0);
    EXPECT_EQ(test::ReadAll(image), test::ReadAll(first));
}

// The black borders through the binding: the engine's margins, its reasons, and the caller's
// Stop asked on the caller's thread.
TEST_F(MediaInfoTest, DetectBordersOfALetterboxedClip)
{
    TempDir dir;
    const std::string clip = dir.File("letterbox.mp4");
    ASSERT_EQ(
        test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=s=320x190:r=10:d=1,pad=320:240:0:20", "-c:v", "mpeg4",
                                    "-q:v", "2", "-pix_fmt", "yuv420p", clip}),
        0);
    BorderMargins margins;
    std::string error;
    ASSERT_TRUE(DetectBorders(*s_engine, clip, margins, error)) << error;
    EXPECT_EQ(margins.left, 0);
    EXPECT_NEAR(margins.top, 20, 2);
    EXPECT_EQ(margins.right, 0);
    EXPECT_NEAR(margins.bottom, 30, 2);
    EXPECT_EQ(margins.width, 320);
    EXPECT_EQ(margins.height, 240);
    EXPECT_GT(margins.frames, 0);

    const std::thread::id caller = std::this_thread::get_id();
    int asked = 0;
    bool onCaller = true;
    BorderMargins untouched;
    untouched.top = 7;
    EXPECT_FALSE(DetectBorders(*s_engine, clip, untouched, error, [&] {
        ++asked;
        onCaller = onCaller && std::this_thread::get_id() == caller;
        return true;
    }));
    EXPECT_EQ(error, "Looking for black borders in \"" + clip + "\" was stopped.");
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(onCaller);
    EXPECT_EQ(untouched.top, 7);

    EXPECT_FALSE(DetectBorders(*s_engine, s_audio, margins, error));
    EXPECT_NE(error.find("\"" + s_audio + "\" has no video"), std::string::npos) << error;
    EXPECT_FALSE(DetectBorders(*s_engine, s_text, margins, error));
    EXPECT_NE(error.find("\"" + s_text + "\""), std::string::npos) << error;
}

TEST_F(MediaInfoTest, InformationRowsOfARealClip)
{
    MediaInfo info;
    ASSERT_EQ(Inspect(*s_engine, s_clip, info), 1);
    const ProbedFile probe = Probe(s_clip);
    const Rows rows = InformationRows(info, QLocale::c());

    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row.first);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "File Size", "File Format", "Time Length", "Bit Rate",            //
                         "Stream #0", "Format", "Size(WxH)", "Frame Rate", "Bit Rate",     //
                         "Stream #1", "Format", "Sample Rate", "Bit Rate", "Channels",     //
                         "Stream #2", "Format", "Sample Rate", "Bit Rate", "Channels"}));  //
    ASSERT_EQ(rows.size(), names.size());

    EXPECT_EQ(rows[0].second, std::to_string(std::filesystem::file_size(s_clip)));
    EXPECT_EQ(rows[1].second, probe.format);
    EXPECT_EQ(rows[2].second, FormatTime(static_cast<std::int32_t>(probe.duration * 1000 + 0.5)));
    const std::string kbps = " kbps";
    ASSERT_GT(rows[3].second.size(), kbps.size());
    EXPECT_EQ(rows[3].second.substr(rows[3].second.size() - kbps.size()), kbps);
    EXPECT_TRUE(IsKilobitText(rows[3].second.substr(0, rows[3].second.size() - kbps.size()), 0))
        << rows[3].second;
    EXPECT_EQ(rows[4].second, "Video");
    EXPECT_EQ(rows[5].second, "mpeg4");
    EXPECT_EQ(rows[6].second, "320 x 240");
    EXPECT_EQ(rows[7].second, "25");
    for (std::size_t audio : {9u, 14u}) {
        EXPECT_EQ(rows[audio].second, "Audio");
        EXPECT_EQ(rows[audio + 1].second, "aac");
        EXPECT_EQ(rows[audio + 2].second, "44100");
        EXPECT_EQ(rows[audio + 4].second, "Stereo");
    }
    // Stream bit rates are kbit/s with up to three decimals and no unit.
    for (std::size_t bitRate : {8u, 12u, 17u})
        EXPECT_TRUE(IsKilobitText(rows[bitRate].second, 3)) << rows[bitRate].second;
}

TEST(InformationRows, ExactTextsAndNumberingOverAllStreams)
{
    const MediaInfo info = HandMade();
    EXPECT_EQ(info.DurationMs(), 5025);
    EXPECT_EQ(InformationRows(info, QLocale(QLocale::German)),
              (Rows{
                  {"File Size", "1.234.567"},
                  {"File Format", "avi"},
                  {"Time Length", "00:00:05.025"},
                  {"Bit Rate", "1999 kbps"},
                  {"Stream #0", "Video"},
                  {"Format", "mpeg4"},
                  {"Size(WxH)", "640 x 480"},
                  {"Frame Rate", "29.97"},
                  {"Bit Rate", "1500"},
                  // Stream 1 is data: no rows, but it keeps its number.
                  {"Stream #2", "Audio"},
                  {"Format", "mp3"},
                  {"Sample Rate", "44100"},
                  {"Bit Rate", "96.5"},
                  {"Channels", "Mono"},
                  {"Stream #3", "Audio"},
                  {"Format", "ac3"},
                  {"Sample Rate", "48000"},
                  {"Bit Rate", ""},
                  {"Channels", ""},
              }));
}

// A video stream with an HDR transfer gets an "HDR" row after its bit rate; other transfers
// (BT.709, unknown) none.
TEST(InformationRows, HdrRowOfVideoStreams)
{
    MediaInfo info = HandMade();
    info.Block().streams[0].transfer = KESTRUM_TRANSFER_PQ;
    info.Block().streams[1].type = KESTRUM_STREAM_VIDEO;
    std::strcpy(info.Block().streams[1].codec, "hevc");
    info.Block().streams[1].transfer = KESTRUM_TRANSFER_HLG;
    info.Block().streams[2] = info.Block().streams[0];
    info.Block().streams[2].transfer = 1;  // BT.709
    info.Block().streamCount = 3;
    info.IndexStreams();
    EXPECT_EQ(InformationRows(info, QLocale::c()), (Rows{
                                                       {"File Size", "1234567"},
                                                       {"File Format", "avi"},
                                                       {"Time Length", "00:00:05.025"},
                                                       {"Bit Rate", "1999 kbps"},
                                                       {"Stream #0", "Video"},
                                                       {"Format", "mpeg4"},
                                                       {"Size(WxH)", "640 x 480"},
                                                       {"Frame Rate", "29.97"},
                                                       {"Bit Rate", "1500"},
                                                       {"HDR", "PQ"},
                                                       {"Stream #1", "Video"},
                                                       {"Format", "hevc"},
                                                       {"Size(WxH)", "0 x 0"},
                                                       {"Frame Rate", ""},
                                                       {"Bit Rate", ""},
                                                       {"HDR", "HLG"},
                                                       {"Stream #2", "Video"},
                                                       {"Format", "mpeg4"},
                                                       {"Size(WxH)", "640 x 480"},
                                                       {"Frame Rate", "29.97"},
                                                       {"Bit Rate", "1500"},
                                                   }));
}

// The engine reports the transfer a file's video stream is tagged with, and the rows say PQ or
// HLG for the HDR ones.
TEST_F(MediaInfoTest, HdrRowOfRealClips)
{
    const struct {
        const char* transfer;
        const char* row;  // nullptr: no HDR row
    } cases[] = {{"smpte2084", "PQ"}, {"arib-std-b67", "HLG"}, {"bt709", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transfer);
        ClipSpec spec;
        spec.seconds = 0.2;
        spec.audioStreams = 0;
        spec.extra = {"-color_primaries", "bt2020",      "-color_trc",
                      c.transfer,         "-colorspace", "bt2020nc"};
        const std::string path = s_dir->File(std::string("tagged-") + c.transfer + ".mkv");
        ASSERT_TRUE(MakeClip(path, spec));
        MediaInfo info;
        ASSERT_EQ(Inspect(*s_engine, path, info), 1);
        const Rows rows = InformationRows(info, QLocale::c());
        const auto hdr = std::find_if(rows.begin(), rows.end(),
                                      [](const auto& row) { return row.first == "HDR"; });
        if (c.row == nullptr) {
            EXPECT_EQ(hdr, rows.end());
        } else {
            ASSERT_NE(hdr, rows.end());
            EXPECT_EQ(hdr->second, c.row);
            EXPECT_EQ((hdr - 1)->first, "Bit Rate");
        }
    }
}

TEST(InformationRows, FileSizeFollowsTheLocale)
{
    const MediaInfo info = HandMade();
    const struct {
        QLocale locale;
        std::string size;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1.234.567"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,234,567"},
        {QLocale::c(), "1234567"},  // the C locale groups nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(InformationRows(info, c.locale).at(0).second, c.size)
            << c.locale.name().toStdString();
}

TEST(InformationRows, UnknownValuesAreEmptyAndAnEmptyInfoHasOnlyTheFileRows)
{
    MediaInfo info = HandMade();
    info.Block().streams[0].value0 = 0;  // frame rate unknown
    info.Block().streams[0].value1 = 0;
    info.Block().streams[0].value2 = -1;  // bit rate unknown
    const Rows rows = InformationRows(info);
    EXPECT_EQ(rows.at(7), (std::pair<std::string, std::string>{"Frame Rate", ""}));
    EXPECT_EQ(rows.at(8), (std::pair<std::string, std::string>{"Bit Rate", ""}));

    EXPECT_EQ(InformationRows(MediaInfo(), QLocale::c()), (Rows{
                                                              {"File Size", "0"},
                                                              {"File Format", ""},
                                                              {"Time Length", "00:00:00.000"},
                                                              {"Bit Rate", "0 kbps"},
                                                          }));
}

TEST(MediaInfo, CopiesAreDeepAndMovesEmptyTheSource)
{
    // An information never filled holds no block, and its copies neither.
    const MediaInfo none;
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(MediaInfo(none).Empty());
    EXPECT_EQ(none.Block().duration, 0);
    EXPECT_EQ(none.Format(), "");

    MediaInfo original = HandMade();
    EXPECT_FALSE(original.Empty());
    ASSERT_TRUE(original.SelectAudio(3));

    MediaInfo copy(original);
    EXPECT_NE(copy.Block().streams, original.Block().streams);
    EXPECT_EQ(InformationRows(copy, QLocale::c()), InformationRows(original, QLocale::c()));
    EXPECT_EQ(copy.AudioStreams(), original.AudioStreams());
    EXPECT_EQ(copy.SelectedAudioIndex(), 3);
    copy.Block().streams[0].width = 1;
    EXPECT_EQ(original.Block().streams[0].width, 640);

    MediaInfo assigned;
    assigned = original;
    EXPECT_NE(assigned.Block().streams, original.Block().streams);
    EXPECT_EQ(MediaInfo::CodecName(*assigned.Stream(3)), "ac3");
    const MediaInfo& same = assigned;
    assigned = same;  // self-assignment keeps everything
    EXPECT_EQ(assigned.StreamCount(), 4);

    const KestrumStreamInfo* streams = original.Block().streams;
    MediaInfo moved(std::move(original));
    EXPECT_EQ(moved.Block().streams, streams);
    EXPECT_EQ(moved.SelectedAudioIndex(), 3);
    EXPECT_EQ(original.StreamCount(), 0);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(original.SelectedAudioIndex(), -1);

    copy = std::move(moved);
    EXPECT_EQ(copy.Block().streams, streams);
    EXPECT_EQ(copy.Block().streams[0].width, 640);
    EXPECT_EQ(moved.StreamCount(), 0);  // NOLINT(bugprone-use-after-move)

    EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
    copy.Reset();
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.StreamCount(), 0);
    EXPECT_TRUE(copy.VideoStreams().empty());
    EXPECT_EQ(copy.SelectedVideoIndex(), -1);
    EXPECT_EQ(copy.DurationMs(), 0);
}

TEST(MediaInfo, DurationIsTruncatedToWholeMilliseconds)
{
    const struct {
        std::int64_t microseconds;
        std::int32_t milliseconds;
    } cases[] = {
        {0, 0},
        {999, 0},
        {5025999, 5025},
        {std::int64_t{1} << 50, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) {
        MediaInfo info;
        info.Block().duration = c.microseconds;
        EXPECT_EQ(info.DurationMs(), c.milliseconds) << c.microseconds;
    }
}

}  // namespace
}  // namespace pellumar
