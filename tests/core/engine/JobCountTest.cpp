// The "Auto" rule for the number of items converted at once, and what it is fed: each item's
// load from the real catalogue's presets and the engine's view of real clips.
#include <gtest/gtest.h>

#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/JobCount.h"
#include "core/input/InputPaths.h"
#include "support/Media.h"

namespace pellumar {
namespace {

using L = ItemLoad;

struct AutoCase {
    int cores;
    std::vector<ItemLoad> items;
    int jobs;
};

TEST(JobCount, AutoRule)
{
    const AutoCase cases[] = {
        // Single-threaded work fills every core.
        {1, {L::SingleThread, L::SingleThread}, 1},
        {2, {L::SingleThread}, 2},
        {8, {L::SingleThread, L::SingleThread, L::SingleThread}, 8},
        {0, {L::SingleThread}, 1},  // an unknown count is one core
        {-4, {}, 1},
        {500, {L::SingleThread}, kMaxJobs},
        {6, {}, 6},
        // An encoder with threads of its own: two at a time, one on a single core; one such
        // item among many decides.
        {1, {L::ThreadedVideo}, 1},
        {0, {L::ThreadedVideo}, 1},
        {2, {L::ThreadedVideo, L::ThreadedVideo}, 2},
        {4, {L::ThreadedVideo}, 2},
        {64, {L::ThreadedVideo}, 2},
        {8, {L::SingleThread, L::SingleThread, L::ThreadedVideo}, 2},
    };
    for (const AutoCase& c : cases)
        EXPECT_EQ(AutoJobCount(c.cores, c.items), c.jobs)
            << c.cores << " cores, " << c.items.size() << " items";
}

TEST(JobCount, ChosenCountsAreKeptWithinRange)
{
    EXPECT_EQ(ResolveJobCount(1, {}, nullptr), 1);
    EXPECT_EQ(ResolveJobCount(3, {}, nullptr), 3);
    EXPECT_EQ(ResolveJobCount(-2, {}, nullptr), 1);
    EXPECT_EQ(ResolveJobCount(1000, {}, nullptr), kMaxJobs);
    // Auto without items or preset: the processors this process may use.
    EXPECT_EQ(ResolveJobCount(kAutoJobs, {}, nullptr), std::min(ProcessorCount(), kMaxJobs));
    EXPECT_GE(ProcessorCount(), 1);
}

class ItemLoads : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new ConversionEngine;
        std::string error;
        ASSERT_TRUE(s_engine->Load(PELLUMAR_PROGRAM_DIR, error)) << error;
        s_catalogue = new MediaCatalogue("Korvane Drennick");
        s_catalogue->BuildCatalogue({"/nonexistent/Presets.xml", {}});
    }
    static void TearDownTestSuite()
    {
        delete s_catalogue;
        delete s_engine;
    }

    static const Preset& DefaultPreset(std::string_view format)
    {
        OutputFormat* f = s_catalogue->FindFormat(format);
        return *f->Presets()[static_cast<std::size_t>(f->DefaultPreset())];
    }

    static ConversionItem Item(bool video)
    {
        test::ClipSpec spec;
        spec.seconds = 0.5;
        spec.video = video;
        spec.width = 160;
        spec.height = 120;
        ConversionItem item;
        const std::string clip =
            test::CachedClip(video ? "jobs-video.mp4" : "jobs-audio.m4a", spec);
        EXPECT_TRUE(MakeItem(*s_engine, clip, item)) << clip;
        return item;
    }

    static ConversionEngine* s_engine;
    static MediaCatalogue* s_catalogue;
};

ConversionEngine* ItemLoads::s_engine = nullptr;
MediaCatalogue* ItemLoads::s_catalogue = nullptr;

TEST_F(ItemLoads, FollowThePresetsVideoEncoderAndTheItemsPicture)
{
    const ConversionItem video = Item(true);
    const ConversionItem audio = Item(false);
    struct Case {
        std::string_view format;
        const ConversionItem& item;
        ItemLoad load;
    };
    const Case cases[] = {
        {"MP3", video, L::SingleThread},           // no video written
        {"FLV", video, L::SingleThread},           // an encoder with one thread
        {"MP4 - H.265", video, L::ThreadedVideo},  // x265
        {"MP4 - H.265", audio, L::SingleThread},   // nothing to encode as video
        {"MP4", video, L::ThreadedVideo},          // MPEG-4 Part 2 with slice threads
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadOf(c.item, DefaultPreset(c.format)), c.load) << c.format;

    // Auto over a batch with a threaded encoder takes fewer items at once than over audio.
    const std::vector<ConversionItem*> items{const_cast<ConversionItem*>(&video)};
    const int cores = ProcessorCount();
    EXPECT_EQ(ResolveJobCount(kAutoJobs, items, &DefaultPreset("MP3")),
              AutoJobCount(cores, std::vector<ItemLoad>{L::SingleThread}));
    EXPECT_EQ(ResolveJobCount(kAutoJobs, items, &DefaultPreset("MP4 - H.265")),
              AutoJobCount(cores, std::vector<ItemLoad>{L::ThreadedVideo}));
}

}  // namespace
}  // namespace pellumar
