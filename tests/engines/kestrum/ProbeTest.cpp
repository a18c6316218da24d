// The engine's identity and what it reports about files, through its C entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/StreamedMedia.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

TEST(EngineIdentity, ConversionKindReentrantAndRecordSizesChecked)
{
    EngineEntry engine;
    ASSERT_TRUE(engine.Loaded());
    KestrumInfoRecord info{};
    info.size = sizeof info;
    ASSERT_EQ(engine.Call(KESTRUM_IDENTIFY, &info, 1), 0);
    EXPECT_EQ(info.kind, KESTRUM_KIND_CONVERSION);
    EXPECT_NE(info.capabilities & KESTRUM_CAP_REENTRANT, 0u);

    KestrumInfoRecord wrong{};
    wrong.size = 40;
    EXPECT_NE(engine.Call(KESTRUM_IDENTIFY, &wrong, 1), 0);
    KestrumInitRecord init{};
    init.size = 80;
    EXPECT_NE(engine.Call(KESTRUM_INITIALISE, &init, 0), 0);
    EXPECT_NE(engine.Call(999, nullptr, 0), 0);
    EXPECT_NE(engine.Call(KESTRUM_RECOGNISE, nullptr, 0), 0);
    EXPECT_NE(engine.Call(KESTRUM_CONVERT, nullptr, 0), 0);
}

TEST(EngineProbe, StreamsTagsAndSizes)
{
    test::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.rate = "30000/1001";
    spec.audioStreams = 2;
    spec.sampleRate = 22050;
    spec.channels = 1;
    spec.extra = {"-metadata", "title=Clip \xC3\xA4", "-metadata", "artist=Someone",
                  "-metadata", "album=Album",         "-metadata", "date=2007-05-01",
                  "-metadata", "track=3/12",          "-metadata", "comment=Words"};
    const std::string path = test::CachedClip("probe-two-audio.mkv", spec);
    ASSERT_FALSE(path.empty());

    EngineEntry engine;
    KestrumMediaInfoBlock block{};
    ASSERT_EQ(engine.Info(path, block), 0);
    EXPECT_STREQ(block.format, "matroska,webm");
    EXPECT_EQ(block.fileSize, QFileInfo(QString::fromStdString(path)).size());
    EXPECT_NEAR(static_cast<double>(block.duration), 2'000'000, 60'000);
    EXPECT_GT(block.bitRate, 0);
    EXPECT_STREQ(block.title, "Clip \xC3\xA4");
    EXPECT_STREQ(block.author, "Someone");
    EXPECT_STREQ(block.album, "Album");
    EXPECT_STREQ(block.comment, "Words");
    EXPECT_EQ(block.year, 2007);
    EXPECT_EQ(block.track, 3);
    ASSERT_EQ(block.streamCount, 3);
    EXPECT_EQ(block.streams[0].type, KESTRUM_STREAM_VIDEO);
    EXPECT_STREQ(block.streams[0].codec, "mpeg4");
    EXPECT_EQ(block.streams[0].value0, 30000);
    EXPECT_EQ(block.streams[0].value1, 1001);
    EXPECT_EQ(block.streams[0].width, 320);
    EXPECT_EQ(block.streams[0].height, 240);
    for (int i : {1, 2}) {
        EXPECT_EQ(block.streams[i].type, KESTRUM_STREAM_AUDIO);
        EXPECT_STREQ(block.streams[i].codec, "aac");
        EXPECT_EQ(block.streams[i].value0, 22050);
        EXPECT_EQ(block.streams[i].value2, 1);
    }
    EngineEntry::FreeInfo(block);
    EXPECT_EQ(engine.Recognise(path), KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT);
}

TEST(EngineProbe, CoverArtIsNotVideo)
{
    test::TempDir dir;
    const std::string path = dir.File("song.mp3");
    ASSERT_EQ(test::RunProgram("ffmpeg", {"-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-y",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "sine=duration=1",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "color=red:size=64x64:duration=1",
                                          "-map",
                                          "0",
                                          "-map",
                                          "1",
                                          "-frames:v",
                                          "1",
                                          "-c:a",
                                          "libmp3lame",
                                          "-c:v",
                                          "png",
                                          "-disposition:v",
                                          "attached_pic",
                                          path}),
              0);
    EngineEntry engine;
    KestrumMediaInfoBlock block{};
    ASSERT_EQ(engine.Info(path, block), 0);
    ASSERT_EQ(block.streamCount, 2);
    EXPECT_EQ(block.streams[0].type, KESTRUM_STREAM_AUDIO);
    EXPECT_NE(block.streams[1].type, KESTRUM_STREAM_VIDEO);
    EXPECT_EQ(block.track, -1);  // no track tag
    EngineEntry::FreeInfo(block);
    EXPECT_EQ(engine.Recognise(path), KESTRUM_USABLE_AS_AUDIO | KESTRUM_USABLE_AS_INPUT);
}

// Every stream's kind, coding, language and title as ffprobe reads them, subtitles included.
TEST(EngineProbe, SubtitleStreamsAndEveryStreamsLanguageAndTitle)
{
    test::TempDir dir;
    const std::string path = test::MakeSubtitledClip(dir.Path(), "five streams.mkv");
    ASSERT_FALSE(path.empty());
    const std::vector<test::ListedStream> probed = test::ProbeStreamList(path);
    ASSERT_EQ(probed.size(), 5u);

    EngineEntry engine;
    KestrumMediaInfoBlock block{};
    ASSERT_EQ(engine.Info(path, block), 0);
    ASSERT_EQ(block.streamCount, 5);
    const int types[] = {KESTRUM_STREAM_VIDEO, KESTRUM_STREAM_AUDIO, KESTRUM_STREAM_AUDIO,
                         KESTRUM_STREAM_SUBTITLE, KESTRUM_STREAM_SUBTITLE};
    const char* kinds[] = {"video", "audio", "audio", "subtitle", "subtitle"};
    for (int i = 0; i < 5; ++i) {
        const KestrumStreamInfo& stream = block.streams[i];
        EXPECT_EQ(stream.type, types[i]) << i;
        EXPECT_EQ(probed[i].type, kinds[i]) << i;
        EXPECT_EQ(stream.codec, probed[i].codec) << i;
        EXPECT_EQ(stream.language, probed[i].language) << i;
        EXPECT_EQ(stream.title, probed[i].title) << i;
    }
    // The fixture's own values, so that an ffprobe that read nothing cannot pass.
    EXPECT_STREQ(block.streams[2].title, "Kommentar\tZwei");
    EXPECT_STREQ(block.streams[3].codec, "subrip");
    EXPECT_STREQ(block.streams[3].language, "fra");
    EXPECT_STREQ(block.streams[4].codec, "ass");
    EXPECT_STREQ(block.streams[4].title, "Signs");
    // Subtitle records carry no values of their own.
    EXPECT_EQ(block.streams[3].value0, 0);
    EXPECT_EQ(block.streams[3].width, 0);
    EngineEntry::FreeInfo(block);
}

TEST(EngineProbe, VideoOnlyIsInputButNotAudio)
{
    test::ClipSpec spec;
    spec.audioStreams = 0;
    const std::string path = test::CachedClip("probe-video-only.mp4", spec);
    EngineEntry engine;
    EXPECT_EQ(engine.Recognise(path), KESTRUM_USABLE_AS_INPUT);
}

// Anything that is not a readable media file: no flags, no information, and no waiting.
TEST(EngineProbe, RefusesWhatIsNotMedia)
{
    test::TempDir dir;
    const std::string fifo = dir.File("pipe.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {dir.Write("zero.mp4", ""), dir.Write("text.avi", "not a film\n"),
                                 dir.File("missing.mp4"), dir.Path(), fifo};
    EngineEntry engine;
    for (const std::string& path : paths) {
        EXPECT_EQ(engine.Recognise(path), 0) << path;
        KestrumMediaInfoBlock block{};
        EXPECT_NE(engine.Info(path, block), 0) << path;
        EXPECT_EQ(block.streams, nullptr);
    }
}

}  // namespace
}  // namespace pellumar
