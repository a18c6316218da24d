// The source's tags and chapters in the outputs: a small Matroska file with global tags, stream
// languages and titles and four chapters, made by the ffmpeg program, goes through the first
// preset of every format of the catalogue and the engine's entry; ffprobe reads back what each
// container kept. Then the item's own tags over the source's, "-notags", and a time range that
// cuts the chapters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "SourceTags.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/PresetOptions.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/ProbedTags.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::Get;
using test::ProbedTags;
using test::ProbeTags;
using test::Tags;

// The chapters of the sources: every start's fraction of a second below one half, where Opus
// files keep it (FFmpeg 5.1's Opus muxer rounds a start's seconds to the nearest).
constexpr char kChapters[] =
    ";FFMETADATA1\n"
    "title=Global Title\n"
    "artist=Someone\n"
    "album=An Album\n"
    "genre=Rock\n"
    "composer=A Composer\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=100\ntitle=One\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=100\nEND=200\ntitle=Two\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=200\nEND=400\ntitle=Three\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=400\nEND=1000\ntitle=Four\n";

class SourceTags : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new test::EngineEntry;
        s_dir = new test::TempDir;
        s_catalogue = new MediaCatalogue{"Korvane Drennick"};
        s_catalogue->BuildCatalogue({s_dir->File("none.xml"), {}});
        // One second of a small picture and a mono tone, the languages and the sound's title on
        // the streams (Matroska adds a DURATION tag to each), the tags and chapters global.
        const std::string metadata = s_dir->Write("chapters.txt", kChapters);
        s_made = test::RunProgram("ffmpeg", {"-v",
                                             "error",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc=size=96x64:rate=10:duration=1",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=440:sample_rate=44100:duration=1",
                                             "-i",
                                             metadata,
                                             "-map",
                                             "0",
                                             "-map",
                                             "1",
                                             "-map_metadata",
                                             "2",
                                             "-map_chapters",
                                             "2",
                                             "-metadata:s:v:0",
                                             "language=deu",
                                             "-metadata:s:a:0",
                                             "language=fra",
                                             "-metadata:s:a:0",
                                             "title=Voice",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-c:a",
                                             "flac",
                                             s_dir->File("source.mkv")}) == 0;
        // The same tags as Vorbis comments in upper case, as most taggers write them.
        s_made = s_made &&
                 test::RunProgram(
                     "ffmpeg", {"-v", "error", "-i", s_dir->File("source.mkv"), "-vn", "-metadata",
                                "ARTIST=Someone", "-metadata", "DATE=1999", "-metadata",
                                "TRACKNUMBER=3", s_dir->File("source.flac")}) == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_catalogue;
        delete s_dir;
        delete s_engine;
    }

    // The engine options of the first preset of `formatName` for `input`; null when the
    // catalogue has no such format.
    static std::optional<EngineOptions> OptionsFor(const std::string& formatName,
                                                   const std::string& input,
                                                   const std::string& output)
    {
        for (const OutputFormat* format : s_catalogue->Formats()) {
            if (format->DisplayName() != formatName)
                continue;
            KestrumMediaInfoBlock block{};
            if (s_engine->Info(input, block) != 0)
                return std::nullopt;
            std::optional<VideoStreamValues> video;
            std::optional<AudioStreamValues> audio;
            for (int i = 0; i < block.streamCount; ++i) {
                const KestrumStreamInfo& s = block.streams[i];
                if (s.type == KESTRUM_STREAM_VIDEO && !video)
                    video = VideoStreamValues{{s.value0, s.value1}, s.value2, {s.width, s.height}};
                if (s.type == KESTRUM_STREAM_AUDIO && !audio)
                    audio = AudioStreamValues{s.value0, s.value1, s.value2};
            }
            test::EngineEntry::FreeInfo(block);
            EngineOptions options;
            options.inputPath = input;
            options.outputPath = output + std::string(format->Extension());
            ApplyPresetToOptions(options, *format->Presets().front(), video ? &*video : nullptr,
                                 audio ? &*audio : nullptr);
            return options;
        }
        return std::nullopt;
    }

    // Converts with `options` and reads back the output; fails the test when it cannot.
    static ProbedTags Convert(const EngineOptions& options)
    {
        const std::string line = BuildArgumentLine(options);
        const test::EngineEntry::Run run = s_engine->Convert(line);
        EXPECT_EQ(run.result, 0) << line << "\n" << (run.messages.empty() ? "" : run.messages[0]);
        const ProbedTags probed = ProbeTags(options.outputPath);
        EXPECT_TRUE(probed.ok) << options.outputPath;
        return probed;
    }

    static std::string Source() { return s_dir->File("source.mkv"); }

    static test::EngineEntry* s_engine;
    static test::TempDir* s_dir;
    static MediaCatalogue* s_catalogue;
    static bool s_made;
    test::TempDir dir;
};

test::EngineEntry* SourceTags::s_engine = nullptr;
test::TempDir* SourceTags::s_dir = nullptr;
MediaCatalogue* SourceTags::s_catalogue = nullptr;
bool SourceTags::s_made = false;

TEST(SourceOnlyTags, AreTheOldEncodingsAndStatistics)
{
    const std::pair<const char*, bool> cases[] = {
        {"encoder", true},
        {"ENCODER", true},
        {"DURATION", true},
        {"DURATION-eng", true},
        {"BPS-eng", true},
        {"NUMBER_OF_FRAMES", true},
        {"NUMBER_OF_BYTES-fra", true},
        {"_STATISTICS_WRITING_APP", true},
        {"_STATISTICS_TAGS-eng", true},
        {"major_brand", true},
        {"compatible_brands", true},
        {"iTunSMPB", true},
        {"rotate", true},
        {"language", false},
        {"title", false},
        {"handler_name", false},
        {"genre", false},
        {"album_artist", false},
        {"encoded_by", false},
        {"duration-of-the-piece", false},
    };
    for (const auto& [key, stale] : cases) {
        EXPECT_EQ(kestrum::IsSourceOnlyTag(key), stale) << key;
        EXPECT_EQ(kestrum::IsSourceOnlyGlobalTag(key), stale) << key;
    }
    // The file's own date and maker are dropped from the global tags only.
    for (const char* key : {"creation_time", "product_name", "company_name", "product_version"}) {
        EXPECT_FALSE(kestrum::IsSourceOnlyTag(key)) << key;
        EXPECT_TRUE(kestrum::IsSourceOnlyGlobalTag(key)) << key;
    }
}

// What a format's container keeps of the source: the global tags (title and genre), the
// streams' languages as ffprobe reads them back (null: the container keeps none, or one of its
// own), the sound's title, and the chapters.
struct Kept {
    const char* format;
    bool tags;
    const char* videoLanguage;
    const char* audioLanguage;
    bool audioTitle;
    bool chapters;
};

// Every format of the catalogue, as Debian's FFmpeg 5.1 muxers write them.
constexpr Kept kKept[] = {
    {"MP4", true, "deu", "fra", false, true},
    {"AVI", true, nullptr, nullptr, true, false},
    {"MPEG1", false, nullptr, nullptr, false, false},
    {"MPEG2", false, nullptr, nullptr, false, false},
    {"VOB", false, nullptr, nullptr, false, false},
    {"WMV", true, "ger", "fre", false, true},
    // QuickTime's own language codes have none for German.
    {"MOV", true, nullptr, "fra", false, true},
    {"GIF", false, nullptr, nullptr, false, false},
    {"MP3", true, nullptr, nullptr, false, true},
    {"WAV", true, nullptr, nullptr, false, false},
    {"WMA", true, nullptr, "fre", false, true},
    {"AAC", false, nullptr, nullptr, false, false},
    {"AC3", false, nullptr, nullptr, false, false},
    {"AMR", false, nullptr, nullptr, false, false},
    {"MP2", false, nullptr, nullptr, false, false},
    // Ogg keeps one set of comments per stream: the sound's title stands for the global one.
    {"OGG", true, nullptr, "fra", true, false},
    {"Apple iPod - MPEG-4", true, "deu", "fra", false, true},
    {"Apple iPod - H.264", true, "deu", "fra", false, true},
    {"Apple iPod 5.5G - H.264", true, "deu", "fra", false, true},
    {"Apple iPhone - MPEG-4", true, "deu", "fra", false, true},
    // The PSP's and the phones' MP4 dialects carry no global tags.
    {"Sony PSP - MPEG-4", false, "deu", "fra", false, false},
    {"Sony PSP - H.264", false, "deu", "fra", false, false},
    {"Sony PS3 - H.264", true, "deu", "fra", false, true},
    {"Mobile Phone - 3GP", false, "deu", "fra", false, true},
    {"Mobile Phone - 3G2", false, "deu", "fra", false, true},
    {"BlackBerry - MPEG-4", true, "deu", "fra", false, true},
    {"Apple TV - MPEG-4", true, "deu", "fra", false, true},
    {"FLV", true, nullptr, nullptr, false, false},
    {"SWF", false, nullptr, nullptr, false, false},
    {"MKV - H.265", true, "deu", "fra", true, true},
    {"MP4 - H.265", true, "deu", "fra", false, true},
    {"MP4 - AV1", true, "deu", "fra", false, true},
    {"WebM - VP9", true, "deu", "fra", true, true},
    {"WebM - AV1", true, "deu", "fra", true, true},
    {"FLAC", true, nullptr, nullptr, false, false},
    {"Opus", true, nullptr, "fra", true, true},
    {"M4A", true, nullptr, "fra", false, true},
};

class SourceTagsKept : public SourceTags, public testing::WithParamInterface<Kept> {};

TEST_P(SourceTagsKept, ByDefaultInTheContainersForm)
{
    ASSERT_TRUE(s_engine->Loaded());
    ASSERT_TRUE(s_made);
    const Kept& kept = GetParam();
    SCOPED_TRACE(kept.format);
    const std::optional<EngineOptions> options = OptionsFor(kept.format, Source(), dir.File("out"));
    ASSERT_TRUE(options);
    const ProbedTags out = Convert(*options);

    if (kept.tags) {
        EXPECT_EQ(out.Global("title"),
                  kept.audioTitle && out.format.empty() ? "Voice" : "Global Title");
        EXPECT_EQ(out.Global("genre"), "Rock");
        EXPECT_EQ(out.Global("artist"), "Someone");
    } else {
        EXPECT_EQ(out.Global("genre"), "");
    }
    if (kept.videoLanguage != nullptr) {
        EXPECT_EQ(Get(out.video, "language"), kept.videoLanguage);
    }
    if (kept.audioLanguage != nullptr) {
        EXPECT_EQ(Get(out.audio, "language"), kept.audioLanguage);
    }
    EXPECT_EQ(Get(out.audio, "title"), kept.audioTitle ? "Voice" : "");
    // The old encoding's tags stay behind (Matroska writes a DURATION of its own).
    for (const Tags* tags : {&out.format, &out.video, &out.audio}) {
        EXPECT_EQ(Get(*tags, "number_of_frames"), "");
        EXPECT_EQ(Get(*tags, "_statistics_writing_app"), "");
        if (options->containerFormat != "matroska" && options->containerFormat != "webm") {
            EXPECT_EQ(Get(*tags, "duration"), "");
        }
    }

    if (!kept.chapters) {
        EXPECT_TRUE(out.chapters.empty());
        return;
    }
    const std::vector<std::pair<double, std::string>> expected = {
        {0.0, "One"}, {0.1, "Two"}, {0.2, "Three"}, {0.4, "Four"}};
    ASSERT_EQ(out.chapters.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(out.chapters[i].start, expected[i].first, 0.001) << i;
        EXPECT_EQ(out.chapters[i].title, expected[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SourceTagsKept, testing::ValuesIn(kKept),
                         [](const testing::TestParamInfo<Kept>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.format)) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                                     name += c;
                             }
                             return name;
                         });

// The containers of each way of writing tags.
const char* const kTagForms[] = {"MP3",  "M4A", "MOV", "OGG", "Opus",
                                 "FLAC", "WMA", "AVI", "WAV", "MKV - H.265"};

// The item writes its tags: a changed title replaces just the title, an album given empty goes,
// and the fields that hold the source's values leave the source's own tags as they are.
TEST_F(SourceTags, ItemTagsReplaceOnlyTheirOwn)
{
    ASSERT_TRUE(s_made);
    for (const char* format : kTagForms) {
        SCOPED_TRACE(format);
        std::optional<EngineOptions> options =
            OptionsFor(format, Source(), dir.File(std::string("item-") + format));
        ASSERT_TRUE(options);
        options->writeTags = true;
        options->title = "Another Title";
        options->album = "";
        options->author = "Someone";
        options->sourceTags = kTagAuthor | kTagCopyright | kTagComment | kTagYear | kTagTrack;
        const ProbedTags out = Convert(*options);
        if (std::string_view(format) != "OGG" && std::string_view(format) != "Opus") {
            EXPECT_EQ(out.Global("title"), "Another Title");
        }
        EXPECT_EQ(out.Global("album"), "");
        EXPECT_EQ(out.Global("genre"), "Rock");
        EXPECT_EQ(out.Global("artist"), "Someone");
    }
}

// Given on the line, a year and a track replace the source's; given empty they remove them,
// also where the source spells the key otherwise (the upper-case Vorbis comments of a FLAC
// file).
TEST_F(SourceTags, EmptyTagsRemoveTheSourcesOwn)
{
    ASSERT_TRUE(s_made);
    const std::string flac = s_dir->File("source.flac");
    std::optional<EngineOptions> options = OptionsFor("MP3", flac, dir.File("year"));
    ASSERT_TRUE(options);
    options->year = 2001;
    options->track = 7;
    ProbedTags out = Convert(*options);
    EXPECT_EQ(out.Global("date"), "2001");
    EXPECT_EQ(out.Global("track"), "7");
    EXPECT_EQ(out.Global("artist"), "Someone");

    options = OptionsFor("MP3", flac, dir.File("removed"));
    ASSERT_TRUE(options);
    options->writeTags = true;
    options->title = "Global Title";
    options->sourceTags = kTagTitle;
    options->year = 0;
    options->track = -1;
    out = Convert(*options);
    EXPECT_EQ(out.Global("title"), "Global Title");
    for (const char* key : {"date", "track", "artist", "album"}) {
        EXPECT_EQ(out.Global(key), "") << key;
    }
    EXPECT_EQ(out.Global("genre"), "Rock");
    EXPECT_EQ(out.Global("composer"), "A Composer");
}

// "-notags": none of the source's tags, global or of a stream; the line's own tags and the
// chapters stay.
TEST_F(SourceTags, NoTagsKeepsOnlyTheLinesOwn)
{
    ASSERT_TRUE(s_made);
    for (const char* format : {"MKV - H.265", "M4A", "MP3", "OGG", "FLAC", "WMA"}) {
        SCOPED_TRACE(format);
        std::optional<EngineOptions> options =
            OptionsFor(format, Source(), dir.File(std::string("none-") + format));
        ASSERT_TRUE(options);
        options->keepSourceTags = false;
        options->comment = "Mine";
        const std::string line = BuildArgumentLine(*options);
        EXPECT_NE(line.find(" -notags "), std::string::npos) << line;
        const ProbedTags out = Convert(*options);
        EXPECT_EQ(out.Global("comment"), "Mine");
        for (const char* key : {"title", "genre", "artist", "composer", "album"}) {
            EXPECT_EQ(out.Global(key), "") << key;
        }
        EXPECT_NE(Get(out.audio, "language"), "fra");
        EXPECT_NE(Get(out.audio, "language"), "fre");
        EXPECT_EQ(Get(out.video, "language"), "");
        EXPECT_EQ(Get(out.audio, "title"), "");
        const bool chapters =
            std::string_view(format) != "OGG" && std::string_view(format) != "FLAC";
        EXPECT_EQ(out.chapters.size(), chapters ? 4u : 0u);
    }
}

// A range of 0.15 s to 0.35 s: the chapter before it goes, the one that runs into it begins at
// 0, the one that runs past it ends with it, and the one after it goes.
TEST_F(SourceTags, TheRangeCutsTheChapters)
{
    ASSERT_TRUE(s_made);
    for (const char* format : {"MKV - H.265", "MP4", "M4A", "MP3", "Opus", "WMA"}) {
        SCOPED_TRACE(format);
        std::optional<EngineOptions> options =
            OptionsFor(format, Source(), dir.File(std::string("range-") + format));
        ASSERT_TRUE(options);
        options->start = 150;
        options->duration = 200;
        const ProbedTags out = Convert(*options);
        ASSERT_EQ(out.chapters.size(), 2u);
        EXPECT_EQ(out.chapters[0].title, "Two");
        EXPECT_NEAR(out.chapters[0].start, 0.0, 0.001);
        EXPECT_EQ(out.chapters[1].title, "Three");
        EXPECT_NEAR(out.chapters[1].start, 0.05, 0.001);
        // Opus and ASF keep no chapter ends: ffprobe ends the last with the file.
        const std::string_view name = format;
        if (name != "Opus" && name != "WMA") {
            EXPECT_NEAR(out.chapters[0].end, 0.05, 0.001);
            EXPECT_NEAR(out.chapters[1].end, 0.2, 0.001);
        }
    }
}

}  // namespace
}  // namespace pellumar
