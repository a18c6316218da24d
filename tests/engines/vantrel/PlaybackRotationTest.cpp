// A clip whose display rotation asks for a turned picture plays turned, through the playback
// engine's C entry: the reported sizes are the shown picture's and a crop names the sides of
// the shown picture, as the conversion engine takes them. The picture is observed through the
// player's image output, which writes each frame it shows into the current folder.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "ShownPicture.h"
#include "engines/TurnedClip.h"
#include "engines/vantrel/PlayerEntry.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::PlayerEntry;
using Event = PlayerEntry::Event;

// Makes `folder` the current folder for as long as it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

TEST(PlaybackRotation, SizesAndCropFollowTheShownPicture)
{
    const struct {
        int rotateTag;
        std::string crop;
        int width;  // 3002, before the crop
        int height;
        int shownWidth;  // 3004 and the image written, after the crop
        int shownHeight;
        std::string edges;  // top, right, bottom, left of the image written
    } rows[] = {
        // Shown turned a quarter counterclockwise: red at the bottom, lime on the left.
        {90, "", 96, 160, 96, 160, "BBRL"},
        // Cropping 16 off the left and 24 off the bottom takes both bands off.
        {90, "-vf crop=80:136:16:0", 96, 160, 80, 136, "BBBB"},
        // Shown turned a quarter clockwise: red on top, cropped off; lime stays on the right.
        {270, "-vf crop=96:136:0:24", 96, 160, 96, 136, "BLBB"},
        {180, "-vf crop=140:96:0:0", 160, 96, 140, 96, "BBLB"},
    };
    PlayerEntry entry;
    for (const auto& row : rows) {
        const std::string label = std::to_string(row.rotateTag) + " " + row.crop;
        test::TempDir dir;
        const std::string clip = dir.File("clip.mp4");
        // A minute long: it still plays while the started event is handled, and is stopped
        // once it has played half a second, when its first frames have been shown.
        ASSERT_TRUE(test::MakeTurnedClip(clip, row.rotateTag, "", 60));
        const std::string frames = dir.File("frames");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(frames)));

        int32_t width = 0, height = 0, shownWidth = 0, shownHeight = 0;
        float aspect = 0;
        PlayerEntry::Run run;
        {
            const CurrentFolder inFrames(frames);
            run = entry.Play(
                test::PlayerLine(clip, "-vo image " + row.crop), [&](const Event& event) {
                    if (event.code == VANTREL_EVENT_STARTED) {
                        entry.GetPair(VANTREL_PROPERTY_VIDEO_SIZE, width, height);
                        entry.GetAspect(aspect);
                        entry.GetPair(VANTREL_PROPERTY_OUTPUT_SIZE, shownWidth, shownHeight);
                    }
                    if (event.code == VANTREL_EVENT_POSITION && event.position >= 0.5)
                        entry.Stop();
                });
        }
        ASSERT_EQ(run.result, 0) << label;
        EXPECT_EQ(width, row.width) << label;
        EXPECT_EQ(height, row.height) << label;
        EXPECT_NEAR(aspect, static_cast<double>(row.width) / row.height, 0.01) << label;
        EXPECT_EQ(shownWidth, row.shownWidth) << label;
        EXPECT_EQ(shownHeight, row.shownHeight) << label;

        const QStringList written =
            QDir(QString::fromStdString(frames)).entryList(QDir::Files, QDir::Name);
        ASSERT_FALSE(written.isEmpty()) << label;
        const test::ShownFrame frame =
            test::ShowFirstFrame(frames + "/" + written.front().toStdString());
        EXPECT_EQ(frame.width, row.shownWidth) << label;
        EXPECT_EQ(frame.height, row.shownHeight) << label;
        EXPECT_EQ(frame.edges, row.edges) << label;
    }
}

// Rotations between quarter turns count as the nearest quarter turn, and the turn comes ahead
// of the crop.
TEST(PlaybackRotation, NearestQuarterTurnAheadOfTheCrop)
{
    const struct {
        std::int64_t degrees;
        int quarterTurns;
    } rows[] = {{0, 0},   {44, 0},  {46, 1},  {90, 1},   {180, 2}, {269, 3},
                {315, 0}, {360, 0}, {-90, 3}, {-100, 3}, {450, 1}, {-725, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(vantrel::ShownPicture(row.degrees).QuarterTurns(), row.quarterTurns)
            << row.degrees;

    const vantrel::PlayRequest::Crop crop{80, 136, 16, 0};
    EXPECT_EQ(vantrel::ShownPicture(270).Filters(crop),
              "lavfi-transpose=dir=cclock,lavfi-crop=w=80:h=136:x=16:y=0");
}

}  // namespace
}  // namespace pellumar
