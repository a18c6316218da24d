// Every audio track of an input, from an inspected item whose second track is selected through
// its engine line to the output: a clip of a picture and three sound tracks (English, French,
// German, each titled), converted by a batch run through the real engine into the containers
// that hold several tracks, one that holds one, and a device format; ffprobe reads back the
// tracks' order, default marks, languages, titles and lengths.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/AudioTrackRule.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/ItemOptions.h"
#include "core/input/InputPaths.h"
#include "support/EngineSuite.h"
#include "support/Media.h"
#include "support/RecordingObserver.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// One audio track of an output as ffprobe reads it.
struct Track {
    bool isDefault = false;
    std::string language;
    std::string title;  // the title, or in the MP4 family the handler's name
    double seconds = 0;
};

// A Matroska length tag ("00:00:00.600000000") in seconds.
double TagSeconds(const QString& text)
{
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return 0;
    return parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
}

// The audio tracks of `path` in the file's order; `video` is set to the number of video tracks.
std::vector<Track> AudioTracks(const std::string& path, int& video)
{
    std::vector<Track> tracks;
    video = 0;
    std::string json;
    if (test::RunProgram("ffprobe", {"-v", "error", "-of", "json", "-show_streams", path}, &json) !=
        0)
        return tracks;
    const QJsonArray streams = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                   .object()
                                   .value("streams")
                                   .toArray();
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        if (type == "video") {
            ++video;
            continue;
        }
        if (type != "audio")
            continue;
        const QJsonObject tags = stream.value("tags").toObject();
        Track track;
        track.isDefault = stream.value("disposition").toObject().value("default").toInt() == 1;
        track.language = tags.value("language").toString().toStdString();
        track.title = tags.value("title").toString().toStdString();
        if (track.title.empty() && tags.value("handler_name").toString() != "SoundHandler")
            track.title = tags.value("handler_name").toString().toStdString();
        track.seconds = stream.contains("duration") ? stream.value("duration").toString().toDouble()
                                                    : TagSeconds(tags.value("DURATION").toString());
        tracks.push_back(track);
    }
    return tracks;
}

class AllAudioTracks : public test::EngineSuite {
protected:
    static void SetUpTestSuite()
    {
        EngineSuite::SetUpTestSuite();
        s_dir = new test::TempDir;
        // 0.6 s of a small picture and three tones; the file's name has blanks, quotes and
        // non-ASCII letters.
        s_source = s_dir->File("Film \"drei\" Spuren ü.mkv");
        std::vector<std::string> arguments = {
            "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=0.6"};
        for (int i = 0; i < 3; ++i) {
            arguments.insert(arguments.end(), {"-f", "lavfi", "-i",
                                               "sine=frequency=" + std::to_string(300 + 200 * i) +
                                                   ":sample_rate=22050:duration=0.6"});
        }
        for (int i = 0; i <= 3; ++i)
            arguments.insert(arguments.end(), {"-map", std::to_string(i)});
        const char* const tags[][2] = {{"eng", "English"}, {"fra", "Français"}, {"deu", "Deutsch"}};
        for (int i = 0; i < 3; ++i) {
            const std::string stream = "-metadata:s:a:" + std::to_string(i);
            arguments.insert(arguments.end(), {stream, std::string("language=") + tags[i][0],
                                               stream, std::string("title=") + tags[i][1]});
        }
        arguments.insert(arguments.end(),
                         {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac", s_source});
        s_made = test::RunProgram("ffmpeg", arguments) == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        EngineSuite::TearDownTestSuite();
    }

    // An item of the clip with its second audio track (stream 2) selected, converted with the
    // first preset of `format`.
    ConversionItem Item(const char* format, bool allAudio)
    {
        ConversionItem item;
        EXPECT_TRUE(MakeItem(*s_engine, s_source, item));
        EXPECT_EQ(item.inputInfo.AudioStreams().size(), 3u);
        EXPECT_TRUE(item.inputInfo.SelectAudio(2));
        OutputFormat* found = s_catalogue->FindFormat(format);
        EXPECT_NE(found, nullptr) << format;
        if (found != nullptr)
            item.preset = found->Presets().front().get();
        item.allAudio = allAudio;
        return item;
    }

    // Converts the item in a batch run; its output's audio tracks.
    std::vector<Track> Convert(ConversionItem& item, int& video)
    {
        RunSettings settings;
        settings.outputFolder = dir.File("out");
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = item.preset;
        settings.overwrite = true;
        std::vector<ConversionItem*> items{&item};
        ConversionRun run(*s_engine, items, settings, observer);
        run.Prepare();
        EXPECT_TRUE(run.Start());
        run.Wait();
        EXPECT_EQ(item.state, ItemState::Converted);
        return AudioTracks(item.outputPath, video);
    }

    static test::TempDir* s_dir;
    static std::string s_source;
    static bool s_made;
    test::TempDir dir;
    test::RecordingObserver observer;
};

test::TempDir* AllAudioTracks::s_dir = nullptr;
std::string AllAudioTracks::s_source;
bool AllAudioTracks::s_made = false;

// What each format's output keeps of the three tracks.
struct Kept {
    const char* format;
    bool all;            // every track, the selected one first
    const char* german;  // the German track's language as the container spells it
    bool titles;         // the tracks' titles (or handler names) are read back
};

constexpr Kept kKept[] = {
    {"MKV - H.265", true, "deu", true},
    {"WebM - VP9", true, "deu", true},
    {"MP4", true, "deu", true},
    {"MP4 - AV1", true, "deu", true},
    // QuickTime's language table spells German the bibliographic way.
    {"MOV", true, "ger", true},
    // One track only: the selected one.
    {"AVI", false, nullptr, true},
    {"Apple iPod - H.264", false, nullptr, true},
    {"MP3", false, nullptr, false},
};

// With "Convert all audio tracks" the selected French track comes first and is the default;
// English and German follow in the file's order, neither marked default; each keeps its
// language and title and the whole length. Formats of one track get the selected one.
TEST_F(AllAudioTracks, EveryTrackWhereTheContainerHoldsSeveral)
{
    ASSERT_TRUE(s_engine->IsLoaded());
    ASSERT_TRUE(s_made);
    for (const Kept& kept : kKept) {
        SCOPED_TRACE(kept.format);
        observer.statuses.clear();
        ConversionItem item = Item(kept.format, true);
        int video = 0;
        const std::vector<Track> tracks = Convert(item, video);
        EXPECT_EQ(video, std::string_view(kept.format) == "MP3" ? 0 : 1);
        // The engine says once that a container of one track gets the selected one; the line
        // of a device format does not ask for more.
        const std::string note =
            "The output's container holds one audio track: only the chosen one of the input's 3 "
            "is converted.";
        const bool device = std::string_view(kept.format).starts_with("Apple");
        EXPECT_EQ(std::count(observer.statuses.begin(), observer.statuses.end(), note),
                  kept.all || device ? 0 : 1);
        if (!kept.all) {
            ASSERT_EQ(tracks.size(), 1u);
            if (kept.titles) {
                EXPECT_EQ(tracks[0].title, "Français");
            }
            continue;
        }
        ASSERT_EQ(tracks.size(), 3u);
        const std::string languages[] = {"fra", "eng", kept.german};
        const std::string titles[] = {"Français", "English", "Deutsch"};
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tracks[i].isDefault, i == 0);
            EXPECT_EQ(tracks[i].language, languages[i]);
            EXPECT_EQ(tracks[i].title, titles[i]);
            EXPECT_NEAR(tracks[i].seconds, 0.6, 0.1);
        }
    }
}

// Without the choice, a container of several tracks still gets the selected one alone, the
// default, with its language and title.
TEST_F(AllAudioTracks, TheSelectedTrackAloneByDefault)
{
    ASSERT_TRUE(s_made);
    for (const char* format : {"MKV - H.265", "MP4"}) {
        SCOPED_TRACE(format);
        ConversionItem item = Item(format, false);
        int video = 0;
        const std::vector<Track> tracks = Convert(item, video);
        ASSERT_EQ(tracks.size(), 1u);
        EXPECT_TRUE(tracks[0].isDefault);
        EXPECT_EQ(tracks[0].language, "fra");
        EXPECT_EQ(tracks[0].title, "Français");
    }
}

// A range ends every track: each of the three is as long as the range. A size limit ends
// them together: the run that reaches it (on a clip of 4 s, long enough for the MP4 writer to
// have written some of it before the end) keeps every track, each as long as the others.
TEST_F(AllAudioTracks, RangeAndSizeLimitEndEveryTrack)
{
    ASSERT_TRUE(s_made);
    ConversionItem item = Item("MKV - H.265", true);
    item.flags |= kItemRange;
    item.rangeStart = 200;
    item.rangeEnd = 500;
    int video = 0;
    std::vector<Track> tracks = Convert(item, video);
    ASSERT_EQ(tracks.size(), 3u);
    for (const Track& track : tracks)
        EXPECT_NEAR(track.seconds, 0.3, 0.06);

    const std::string longer = dir.File("longer.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg", {"-v",      "error",
                                          "-f",      "lavfi",
                                          "-i",      "testsrc=size=96x64:rate=25:duration=4",
                                          "-f",      "lavfi",
                                          "-i",      "sine=frequency=300:duration=4",
                                          "-f",      "lavfi",
                                          "-i",      "sine=frequency=500:duration=4",
                                          "-map",    "0",
                                          "-map",    "1",
                                          "-map",    "2",
                                          "-map",    "1",
                                          "-c:v",    "libx264",
                                          "-preset", "ultrafast",
                                          "-c:a",    "flac",
                                          longer}),
              0);
    ASSERT_TRUE(MakeItem(*s_engine, longer, item));
    item.preset = s_catalogue->FindFormat("MP4")->Presets().front().get();
    item.allAudio = true;
    item.flags |= kItemSizeLimit;
    item.sizeLimit = 48 * 1024;
    observer.statuses.clear();
    tracks = Convert(item, video);
    EXPECT_NE(std::find(observer.statuses.begin(), observer.statuses.end(),
                        "The output reached its size limit."),
              observer.statuses.end());
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_GT(tracks[0].seconds, 0.1);
    EXPECT_LT(tracks[0].seconds, 3.5);
    for (const Track& track : tracks)
        EXPECT_NEAR(track.seconds, tracks[0].seconds, 0.05);
}

// The engine line asks for every track but for a device format, and never with a replacement
// audio, whose chosen track is the item's sound.
TEST_F(AllAudioTracks, TheLineAsksForThemOnlyWhereTheyAreKept)
{
    ASSERT_TRUE(s_made);
    ConversionItem item = Item("WebM - AV1", true);
    EngineOptions options;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_TRUE(options.allAudio);

    const std::string song = dir.File("song.mp3");
    test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 0.5;
    spec.audioCodec = "libmp3lame";
    ASSERT_TRUE(test::MakeClip(song, spec));
    ASSERT_TRUE(item.SetReplacementAudio(*s_engine, song));
    item.flags |= kItemReplacementAudio;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_FALSE(options.allAudio);
    EXPECT_EQ(options.audioInputPath, song);

    // Every format asks but those of the devices; the engine decides by the container.
    for (const OutputFormat* format : s_catalogue->Formats()) {
        const std::string_view key = format->Key();
        const bool device = key.starts_with("iPod") || key.starts_with("iPhone") ||
                            key.starts_with("PSP") || key.starts_with("PS3") || key == "3gp" ||
                            key == "3g2" || key.starts_with("BlackBerry") ||
                            key.starts_with("AppleTV");
        EXPECT_EQ(AsksForAllAudioTracks(*format), !device) << key;
    }
}

}  // namespace
}  // namespace pellumar
