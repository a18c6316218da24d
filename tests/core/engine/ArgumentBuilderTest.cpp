#include <gtest/gtest.h>

#include "core/catalog/PixelFormats.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ArgumentLine.h"
#include "core/engine/ArgumentTable.h"
#include "core/engine/EngineOptions.h"

namespace pellumar {
namespace {

EngineOptions InOut()
{
    EngineOptions o;
    o.inputPath = "/in/a.avi";
    o.outputPath = "/out/a.mp4";
    return o;
}

TEST(ArgumentBuilder, PathsOnly)
{
    EXPECT_EQ(BuildArgumentLine(InOut()), " encoder -i \"/in/a.avi\" -y \"/out/a.mp4\"");
    EngineOptions o = InOut();
    o.overwrite = false;
    EXPECT_EQ(BuildArgumentLine(o), " encoder -i \"/in/a.avi\" \"/out/a.mp4\"");
    EXPECT_EQ(BuildArgumentLine(EngineOptions{}), " encoder -y");
}

TEST(ArgumentBuilder, Snapshot)
{
    EngineOptions o;
    o.inputPath = "/v/clip one.mov";
    o.start = 1000;
    o.duration = 1000;
    o.containerFormat = "image2";
    o.frameRateNum = 1;
    o.frameRateDen = 1;
    o.outputPath = "/tmp/~VXab12.tmp";
    EXPECT_EQ(BuildArgumentLine(o),
              " encoder -i \"/v/clip one.mov\" -ss 00:00:01.000 -t 00:00:01.000 -f image2 -r 1/1"
              " -y \"/tmp/~VXab12.tmp\"");
}

TEST(ArgumentBuilder, EveryRowInItsPlace)
{
    EngineOptions o = InOut();
    o.audioInputPath = "/in/voice.wav";
    o.audioInputOffset = 2500;
    o.map1Input = 0;
    o.map1Stream = 1;
    o.map2Input = 1;
    o.map2Stream = 0;
    o.start = 1500;
    o.duration = 60000;
    o.sizeLimit = 5'000'000'000;  // above 2 GiB
    o.cropLeft = 8;
    o.cropBottom = 4;
    o.title = "T";
    o.album = "A";
    o.year = 2007;
    o.track = 0;
    o.containerFormat = "mp4";
    o.pixelFormat = 13;
    o.videoCodec = "mpeg4";
    o.width = 320;
    o.height = 240;
    o.frameRateNum = 30000;
    o.frameRateDen = 1001;
    o.videoBitRate = 2500000;
    o.audioCodec = "libfaac";
    o.channels = 2;
    o.sampleRate = 44100;
    o.audioBitRate = 128000;
    o.extraOptions = "-threads 2";
    EXPECT_EQ(BuildArgumentLine(o),
              " encoder -i \"/in/a.avi\" -itsoffset 00:00:02.500 -i \"/in/voice.wav\""
              " -map 0:1 -map 1:0 -ss 00:00:01.500 -t 00:01:00.000 -fs 5000000000"
              " -cropleft 8 -cropbottom 4 -title T -album A -year 2007 -track 0 -f mp4"
              " -pix_fmt rgb24 -vcodec mpeg4 -s 320x240 -r 30000/1001 -b 2500000"
              " -acodec libfaac -ac 2 -ar 44100 -ab 128000 -y \"/out/a.mp4\" -threads 2");
}

TEST(ArgumentBuilder, UnsetValuesAreLeftOut)
{
    EngineOptions o = InOut();
    o.map1Input = 0;
    o.map1Stream = 0;
    o.map2Input = 1;  // map 2 stream stays -1: neither pair is written
    o.year = 0;
    o.track = -1;
    o.sizeLimit = 0;
    o.audioInputOffset = 900;  // without an audio input: nothing
    o.width = 320;             // without a height: no size
    o.frameRateNum = 25;       // without a denominator: no rate
    EXPECT_EQ(BuildArgumentLine(o), BuildArgumentLine(InOut()));
}

TEST(ArgumentBuilder, DisabledSidesSuppressTheirValues)
{
    EngineOptions o = InOut();
    o.containerFormat = "mp3";
    o.videoDisabled = true;
    o.pixelFormat = 13;
    o.videoCodec = "mpeg4";
    o.width = 320;
    o.height = 240;
    o.audioDisabled = true;
    o.audioCodec = "libmp3lame";
    o.sampleRate = 44100;
    EXPECT_EQ(BuildArgumentLine(o), " encoder -i \"/in/a.avi\" -f mp3 -vn -an -y \"/out/a.mp4\"");
}

// A tag that holds blanks or option text stays one value; other values read as before.
TEST(ArgumentBuilder, TextsCannotInjectOptions)
{
    EngineOptions o = InOut();
    o.title = "x -y /some/file";
    o.author = "Tom \"T\" \\ Jones";
    o.comment = "plain";
    o.inputPath = "/in/we\"ird\\name.avi";
    const std::string line = BuildArgumentLine(o);
    EXPECT_NE(line.find("-title \"x -y /some/file\" -author \"Tom \\\"T\\\" \\\\ Jones\""),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("-comment plain"), std::string::npos);
    const std::vector<std::string> tokens = SplitArgumentLine(line);
    const std::vector<std::string> expected = {"encoder",
                                               "-i",
                                               "/in/we\"ird\\name.avi",
                                               "-title",
                                               "x -y /some/file",
                                               "-author",
                                               "Tom \"T\" \\ Jones",
                                               "-comment",
                                               "plain",
                                               "-y",
                                               "/out/a.mp4"};
    EXPECT_EQ(tokens, expected);
}

// The item's tags: without writeTags the set fields; with it, while the source's tags are kept,
// the fields that differ from the source's (empty ones too, which remove the tag); without the
// source's tags "-notags" and the set fields.
TEST(ArgumentBuilder, TagsAsTheItemGivesThem)
{
    struct Case {
        bool writeTags;
        bool keepSourceTags;
        std::string tags;
    };
    const Case cases[] = {
        {false, true, " -title T -comment \"from the source\" -year 2007"},
        {true, true, " -title T -author \"\" -copyright \"\" -year 2007 -track \"\""},
        {false, false, " -notags -title T -comment \"from the source\" -year 2007"},
        {true, false, " -notags -title T -comment \"from the source\" -year 2007"},
    };
    for (const Case& c : cases) {
        EngineOptions o = InOut();
        o.title = "T";
        o.comment = "from the source";
        o.year = 2007;
        o.writeTags = c.writeTags;
        o.keepSourceTags = c.keepSourceTags;
        o.sourceTags = kTagComment | kTagAlbum;
        EXPECT_EQ(BuildArgumentLine(o), " encoder -i \"/in/a.avi\"" + c.tags + " -y \"/out/a.mp4\"")
            << c.writeTags << c.keepSourceTags;
    }
}

// Constant quality, speed and bit depth follow the video bit rate, and only when set.
TEST(ArgumentBuilder, QualitySpeedAndDepth)
{
    EngineOptions o = InOut();
    o.containerFormat = "mp4";
    o.videoCodec = "libx265";
    o.videoQuality = 22;
    o.videoSpeed = 7;
    o.videoBitDepth = 10;
    EXPECT_EQ(BuildArgumentLine(o),
              " encoder -i \"/in/a.avi\" -f mp4 -vcodec libx265"
              " -quality 22 -speed 7 -bitdepth 10 -y \"/out/a.mp4\"");
    o.videoDisabled = true;
    EXPECT_EQ(BuildArgumentLine(o), " encoder -i \"/in/a.avi\" -f mp4 -vn -y \"/out/a.mp4\"");
}

TEST(ArgumentBuilder, AudioTracksAndSubtitles)
{
    EngineOptions o = InOut();
    o.containerFormat = "matroska";
    o.allAudio = true;
    o.subtitles = "1,3";
    o.burnSubtitles = 2;
    const std::string line = BuildArgumentLine(o);
    EXPECT_EQ(line,
              " encoder -i \"/in/a.avi\" -allaudio -subtitles 1,3 -burnsubtitles 2 -f matroska"
              " -y \"/out/a.mp4\"");
    std::vector<kestrum::LineArgument> arguments;
    std::string error;
    EXPECT_TRUE(kestrum::ReadArgumentLine(line, arguments, error)) << error;
}

// A measuring run names no output; a conversion carries the tracks' gains, which the engine's
// reader reads back as written.
TEST(ArgumentBuilder, LoudnessMeasuringAndGains)
{
    EngineOptions o;
    o.inputPath = "/in/a.avi";
    o.overwrite = false;
    o.measureLoudness = true;
    EXPECT_EQ(BuildArgumentLine(o), " encoder -i \"/in/a.avi\" -measureloudness");
    o = InOut();
    o.trackGains = {{-3.5, {-20.25, 4, -6.5, -30.25}}, {2, {-26, 1.5, -12, -36}}};
    const std::string line = BuildArgumentLine(o);
    EXPECT_EQ(line,
              " encoder -i \"/in/a.avi\" -loudness "
              "-3.50/-20.25/4.00/-6.50/-30.25,2.00/-26.00/1.50/-12.00/-36.00 -y \"/out/a.mp4\"");
    std::vector<kestrum::LineArgument> arguments;
    std::string error;
    ASSERT_TRUE(kestrum::ReadArgumentLine(line, arguments, error)) << error;
    ASSERT_GE(arguments.size(), 2u);
    EXPECT_EQ(arguments[1].row, kestrum::kArgLoudness);
    std::vector<kestrum::TrackGain> read;
    ASSERT_TRUE(kestrum::ParseTrackGains(arguments[1].value, read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_DOUBLE_EQ(read[1].source.range, 1.5);
}

TEST(ArgumentTable, RowsAndPixelFormats)
{
    const auto rows = ArgumentTable();
    EXPECT_EQ(rows[kArgEncoder].option, "encoder");
    EXPECT_TRUE(rows[kArgOutput].option.empty());
    EXPECT_EQ(rows[kArgMap].option, "-map");
    EXPECT_EQ(rows[kArgMap].kind, ArgumentKind::StreamMap);
    EXPECT_EQ(rows[kArgSize].format, "%dx%d");
    EXPECT_EQ(rows[kArgQuality].option, "-quality");
    EXPECT_EQ(rows[kArgSpeed].option, "-speed");
    EXPECT_EQ(rows[kArgBitDepth].option, "-bitdepth");
    EXPECT_EQ(rows.size(), kestrum::kArgThreads);  // the program never writes "-threads"
    EXPECT_EQ(PixelFormatNames()[0], "yuv420p");
    EXPECT_EQ(PixelFormatNames()[kPixelFormatRgb24], "rgb24");
    for (std::string_view name : PixelFormatNames())
        EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace pellumar
