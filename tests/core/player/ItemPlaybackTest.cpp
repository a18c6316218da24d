// What playing a conversion item asks of the playback engine: the input or the output as they
// are, or the input previewed with the item's crop (the rectangle its margins leave of the
// selected video) and its replacement audio.
#include "core/player/ItemPlayback.h"

#include <gtest/gtest.h>

#include "core/engine/ConversionItem.h"
#include "core/player/PlayerOptions.h"

namespace pellumar {
namespace {

// An item whose input has one 640x480 video stream, cropped by 10, 20, 30 and 40 pixels and
// with a replacement audio file.
ConversionItem CroppedItem()
{
    ConversionItem item;
    item.inputPath = "/clips/in put.mkv";
    item.outputPath = "/out/in put.mp4";
    item.audioPath = "/music/voice.m4a";
    KestrumMediaInfoBlock& block = item.inputInfo.Block();
    EXPECT_EQ(MediaInfo::AllocateStreams(&block, 1), 0);
    block.streamCount = 1;
    block.streams[0].type = KESTRUM_STREAM_VIDEO;
    block.streams[0].width = 640;
    block.streams[0].height = 480;
    item.inputInfo.IndexStreams();
    item.flags |= kItemCrop | kItemReplacementAudio;
    item.cropLeft = 10;
    item.cropTop = 20;
    item.cropRight = 30;
    item.cropBottom = 40;
    return item;
}

TEST(ItemPlayback, InputAndOutputPlayAsTheyAre)
{
    const ConversionItem item = CroppedItem();
    PlayerOptions options;
    options.cropX = 5;  // left from an earlier playback: reset
    EXPECT_FALSE(FillPlayerOptions(item, PlaySource::Input, options));
    EXPECT_EQ(options.file, item.inputPath);
    EXPECT_EQ(options.audioFile, "");
    EXPECT_EQ(options.cropWidth, -1);
    EXPECT_EQ(options.cropX, -1);
    EXPECT_FALSE(FillPlayerOptions(item, PlaySource::Output, options));
    EXPECT_EQ(options.file, item.outputPath);
}

TEST(ItemPlayback, APreviewCropsAndReplacesTheAudio)
{
    const ConversionItem item = CroppedItem();
    PlayerOptions options;
    const std::optional<CropMargins> margins =
        FillPlayerOptions(item, PlaySource::Preview, options);
    ASSERT_TRUE(margins);
    EXPECT_EQ(margins->left, 10);
    EXPECT_EQ(margins->top, 20);
    EXPECT_EQ(margins->right, 30);
    EXPECT_EQ(margins->bottom, 40);
    EXPECT_EQ(options.file, item.inputPath);
    EXPECT_EQ(options.audioFile, item.audioPath);
    EXPECT_EQ(options.cropX, 10);
    EXPECT_EQ(options.cropY, 20);
    EXPECT_EQ(options.cropWidth, 600);
    EXPECT_EQ(options.cropHeight, 420);

    // Without the crop and the replacement flags the preview is the input itself.
    ConversionItem plain = CroppedItem();
    plain.flags &= ~(kItemCrop | kItemReplacementAudio);
    EXPECT_FALSE(FillPlayerOptions(plain, PlaySource::Preview, options));
    EXPECT_EQ(options.audioFile, "");
    EXPECT_EQ(options.cropWidth, -1);
}

}  // namespace
}  // namespace pellumar
