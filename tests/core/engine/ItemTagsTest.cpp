// The item's tags and the run's choice to keep the source's, from an inspected item through
// its engine line to the output: real tagged clips, converted by a batch run through the real
// engine and read back by ffprobe.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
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

// The global tags ffprobe reads, with lower-case keys.
std::map<std::string, std::string> GlobalTags(const std::string& path)
{
    std::map<std::string, std::string> tags;
    std::string json;
    if (test::RunProgram("ffprobe", {"-v", "error", "-of", "json", "-show_format", path}, &json) !=
        0)
        return tags;
    const QJsonObject format = QJsonDocument::fromJson(QByteArray::fromStdString(json))
                                   .object()
                                   .value("format")
                                   .toObject()
                                   .value("tags")
                                   .toObject();
    for (auto it = format.begin(); it != format.end(); ++it)
        tags[it.key().toLower().toStdString()] = it.value().toString().toStdString();
    return tags;
}

class ItemTags : public test::EngineSuite {
protected:
    // An item of an MP3 file whose tags the item's fields cannot hold exactly: a full date, a
    // track of a count, an album artist but no artist (the author field shows it).
    ConversionItem TaggedItem()
    {
        const std::string path = dir.File("tagged song.mp3");
        test::ClipSpec spec;
        spec.video = false;
        spec.seconds = 0.5;
        spec.audioCodec = "libmp3lame";
        spec.extra = {"-metadata", "title=Old Title", "-metadata", "genre=Jazz",
                      "-metadata", "album=A Disc",    "-metadata", "date=2005-06-07",
                      "-metadata", "track=3/12",      "-metadata", "album_artist=The Band"};
        EXPECT_TRUE(test::MakeClip(path, spec));
        ConversionItem item;
        EXPECT_TRUE(MakeItem(*s_engine, path, item));
        OutputFormat* format = s_catalogue->FindFormat("M4A");
        item.preset = format->Presets()[static_cast<std::size_t>(format->DefaultPreset())].get();
        return item;
    }

    // Converts the item in a batch run with `keepTags`; the output's global tags.
    std::map<std::string, std::string> Convert(ConversionItem& item, bool keepTags)
    {
        RunSettings settings;
        settings.outputFolder = dir.File("out");
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = item.preset;
        settings.overwrite = true;
        settings.keepTags = keepTags;
        test::RecordingObserver quiet;
        std::vector<ConversionItem*> items{&item};
        ConversionRun run(*s_engine, items, settings, quiet);
        run.Prepare();
        EXPECT_TRUE(run.Start());
        run.Wait();
        EXPECT_EQ(item.state, ItemState::Converted);
        return GlobalTags(item.outputPath);
    }

    static std::string Get(const std::map<std::string, std::string>& tags, const char* key)
    {
        const auto it = tags.find(key);
        return it == tags.end() ? std::string() : it->second;
    }

    test::TempDir dir;
};

// The Metadata page writes the tags with the title changed and the album cleared: the line
// carries just those two, so the source's date, track, genre and album artist stay as they
// were, and no artist is made up of the album artist the page showed.
TEST_F(ItemTags, ChangedFieldsReplaceOnlyTheirTags)
{
    ASSERT_TRUE(s_engine->IsLoaded());
    ConversionItem item = TaggedItem();
    ASSERT_EQ(item.author, "The Band");
    ASSERT_EQ(item.year, 2005);
    item.flags |= kItemWriteTags;
    item.title = "New Title";
    item.album.clear();
    EngineOptions options;
    ASSERT_EQ(FillOptions(item, options), "");
    EXPECT_EQ(options.sourceTags, kTagAuthor | kTagCopyright | kTagComment | kTagYear | kTagTrack);
    const std::string line = BuildArgumentLine(options);
    EXPECT_NE(line.find(" -title \"New Title\" -album \"\" "), std::string::npos) << line;
    for (const char* option : {" -author ", " -year ", " -track ", " -notags"})
        EXPECT_EQ(line.find(option), std::string::npos) << option << " in " << line;

    const auto tags = Convert(item, true);
    EXPECT_EQ(Get(tags, "title"), "New Title");
    EXPECT_EQ(Get(tags, "album"), "");
    EXPECT_EQ(Get(tags, "genre"), "Jazz");
    EXPECT_EQ(Get(tags, "date"), "2005-06-07");
    EXPECT_EQ(Get(tags, "track"), "3/12");
    EXPECT_EQ(Get(tags, "album_artist"), "The Band");
    EXPECT_EQ(Get(tags, "artist"), "");
}

// The run keeps no source tags: an item that writes none gets none of the source's, and one
// that writes its tags gets the fields as the page shows them, and nothing else.
TEST_F(ItemTags, ARunWithoutTheSourcesTagsWritesOnlyTheItems)
{
    ASSERT_TRUE(s_engine->IsLoaded());
    ConversionItem item = TaggedItem();
    auto tags = Convert(item, false);
    for (const char* key : {"title", "genre", "album", "date", "track", "album_artist"})
        EXPECT_EQ(Get(tags, key), "") << key;

    item.flags |= kItemWriteTags;
    tags = Convert(item, false);
    EXPECT_EQ(Get(tags, "title"), "Old Title");
    EXPECT_EQ(Get(tags, "artist"), "The Band");
    EXPECT_EQ(Get(tags, "date"), "2005");
    EXPECT_EQ(Get(tags, "genre"), "");
    EXPECT_EQ(Get(tags, "album_artist"), "");
}

}  // namespace
}  // namespace pellumar
