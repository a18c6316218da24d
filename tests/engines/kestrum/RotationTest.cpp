// A source whose display matrix asks for a turned or mirrored picture converts to the picture a
// player shows: the probe reports the shown size, crop margins and sizes are taken in the
// shown picture's terms, and the output carries no rotation of its own.
#include <gtest/gtest.h>

#include "DisplayRotation.h"

extern "C" {
#include <libavutil/display.h>
}

#include "core/engine/ArgumentLine.h"
#include "engines/TurnedClip.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

// How the fixture's display matrix is set: a "rotate" tag for the ffmpeg program, or a
// matrix (a b, c d) written into the file.
struct Orientation {
    const char* name;
    int rotateTag;
    int matrix[4];
    int shownWidth;
    int shownHeight;
    const char* edges;  // top, right, bottom, left, as the ffmpeg program shows the source
};

// The stored picture is "LBBR": lime on top, red on the left.
const Orientation kOrientations[] = {
    {"QuarterTurnCounterclockwise", 90, {}, 96, 160, "BBRL"},
    {"HalfTurn", 180, {}, 160, 96, "BRLB"},
    {"QuarterTurnClockwise", 270, {}, 96, 160, "RLBB"},
    {"MirroredLeftToRight", 0, {-1, 0, 0, 1}, 160, 96, "LRBB"},
    {"MirroredTopToBottom", 0, {1, 0, 0, -1}, 160, 96, "BBLR"},
    {"Transposed", 0, {0, 1, 1, 0}, 96, 160, "RBBL"},
    {"TransposedAcross", 0, {0, -1, -1, 0}, 96, 160, "BLRB"},
};

void PrintTo(const Orientation& row, std::ostream* out)
{
    *out << row.name;
}

class Rotation : public testing::TestWithParam<Orientation> {
protected:
    static void SetUpTestSuite() { s_engine = new EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    // The fixture of this row, checked to carry its display matrix.
    std::string Source()
    {
        const Orientation& row = GetParam();
        const std::string path = dir.File("source.mp4");
        const bool mirrored = row.rotateTag == 0;
        if (!test::MakeTurnedClip(path, row.rotateTag) ||
            (mirrored && !test::SetDisplayMatrix(path, row.matrix[0], row.matrix[1], row.matrix[2],
                                                 row.matrix[3])))
            return {};
        if (test::ProbedRotation(path).empty())
            return {};
        return path;
    }

    EngineEntry::Run Convert(const std::string& source, const std::string& options,
                             const std::string& output)
    {
        return s_engine->Convert(" encoder -i " + QuotePath(source) + " " + options + " -y " +
                                 QuotePath(output));
    }

    static EngineEntry* s_engine;
    test::TempDir dir;
};

EngineEntry* Rotation::s_engine = nullptr;

// Without a size the output has the shown picture's size and the shown picture, exactly as the
// ffmpeg program shows the source, and no rotation of its own; the probe reports that size.
TEST_P(Rotation, ConvertsToTheShownPicture)
{
    const Orientation& row = GetParam();
    const std::string source = Source();
    ASSERT_FALSE(source.empty());
    const test::ShownFrame shownSource = test::ShowFirstFrame(source);
    ASSERT_EQ(shownSource.edges, row.edges) << "the fixture is not what the table says";

    KestrumMediaInfoBlock block{};
    ASSERT_EQ(s_engine->Info(source, block), 0);
    ASSERT_EQ(block.streamCount, 1);
    EXPECT_EQ(block.streams[0].width, row.shownWidth);
    EXPECT_EQ(block.streams[0].height, row.shownHeight);
    EngineEntry::FreeInfo(block);

    // MP4, which could carry a display matrix of its own.
    const std::string out = dir.File("out.mp4");
    const EngineEntry::Run run = Convert(source, "-vcodec mpeg4", out);
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const test::ShownFrame shown = test::ShowFirstFrame(out);
    EXPECT_EQ(shown.width, row.shownWidth);
    EXPECT_EQ(shown.height, row.shownHeight);
    EXPECT_EQ(shown.edges, row.edges);
    EXPECT_EQ(test::ProbedRotation(out), "");
}

INSTANTIATE_TEST_SUITE_P(Orientations, Rotation, testing::ValuesIn(kOrientations),
                         [](const auto& info) { return std::string(info.param.name); });

// Crop margins name the sides of the shown picture, and a size is the shown picture's; the
// crop dialog's one-frame snapshot is the shown picture too.
TEST(RotationCrop, MarginsAndSizesFollowTheShownPicture)
{
    const struct {
        int rotateTag;
        std::string options;
        std::string output;
        int width;
        int height;
        std::string edges;
    } rows[] = {
        // Red is at the bottom and lime on the left: both margins take a band off.
        {90, "-cropbottom 24 -cropleft 16 -vcodec mpeg4", "both.mp4", 80, 136, "BBBB"},
        // Red is on top: the top margin takes it off, lime stays on the right.
        {270, "-croptop 24 -vcodec mpeg4", "top.mp4", 96, 136, "BLBB"},
        {270, "-croptop 24 -s 48x68 -vcodec mpeg4", "scaled.mp4", 48, 68, "BLBB"},
        {90, "-ss 00:00:00.500 -t 00:00:01.000 -f image2 -r 1/1", "snapshot.tmp", 96, 160, "BBRL"},
    };
    EngineEntry engine;
    test::TempDir dir;
    for (const auto& row : rows) {
        const std::string source = dir.File("tag" + std::to_string(row.rotateTag) + ".mp4");
        ASSERT_TRUE(test::MakeTurnedClip(source, row.rotateTag));
        const std::string out = dir.File(row.output);
        const EngineEntry::Run run = engine.Convert(" encoder -i " + QuotePath(source) + " " +
                                                    row.options + " -y " + QuotePath(out));
        ASSERT_EQ(run.result, 0) << row.options << ": "
                                 << (run.messages.empty() ? "" : run.messages[0]);
        const test::ShownFrame shown = test::ShowFirstFrame(out);
        EXPECT_EQ(shown.width, row.width) << row.options;
        EXPECT_EQ(shown.height, row.height) << row.options;
        EXPECT_EQ(shown.edges, row.edges) << row.options;
        EXPECT_EQ(test::ProbedRotation(out), "") << row.options;
    }
}

// Margins are checked against the shown picture: 60 from the top and from the bottom fit its 160
// rows (not the 96 stored ones); 50 from the left and from the right do not fit its 96 columns.
TEST(RotationCrop, MarginsBeyondTheShownPictureAreRefused)
{
    test::TempDir dir;
    const std::string source = dir.File("tag90.mp4");
    ASSERT_TRUE(test::MakeTurnedClip(source, 90));
    EngineEntry engine;
    const EngineEntry::Run fits = engine.Convert(" encoder -i " + QuotePath(source) +
                                                 " -croptop 60 -cropbottom 60 -vcodec mpeg4 -y " +
                                                 QuotePath(dir.File("fits.mp4")));
    EXPECT_EQ(fits.result, 0) << (fits.messages.empty() ? "" : fits.messages[0]);
    const EngineEntry::Run none = engine.Convert(" encoder -i " + QuotePath(source) +
                                                 " -cropleft 50 -cropright 50 -vcodec mpeg4 -y " +
                                                 QuotePath(dir.File("none.mp4")));
    EXPECT_NE(none.result, 0);
    ASSERT_FALSE(none.messages.empty());
    EXPECT_NE(none.messages[0].find("96x160"), std::string::npos) << none.messages[0];
}

// Pixels twice as wide as high are, turned, twice as high as wide: the output keeps the shown
// picture's shape.
TEST(RotationCrop, WidePixelsTurnWithThePicture)
{
    test::TempDir dir;
    const std::string source = dir.File("wide.mp4");
    ASSERT_TRUE(test::MakeTurnedClip(source, 90, "10:3"));
    const std::string out = dir.File("out.mp4");
    EngineEntry engine;
    const EngineEntry::Run run =
        engine.Convert(" encoder -i " + QuotePath(source) + " -vcodec mpeg4 -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    std::string shape;
    ASSERT_EQ(test::RunProgram("ffprobe",
                               {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=width,height,sample_aspect_ratio", "-of", "csv=p=0", out},
                               &shape),
              0);
    EXPECT_EQ(shape, "96,160,1:2\n");
}

// Matrices between quarter turns count as the nearest quarter turn; a singular one as none.
TEST(RotationOfMatrix, NearestQuarterTurn)
{
    const struct {
        double clockwise;
        const char* filters;
        bool swapsSides;
    } rows[] = {
        {85, "transpose=dir=clock", true},
        {-95, "transpose=dir=cclock", true},
        {175, "hflip,vflip", false},
        {-150, "hflip,vflip", false},
        {30, "", false},
        {-44, "", false},
        {240, "transpose=dir=cclock", true},
    };
    for (const auto& row : rows) {
        std::int32_t matrix[9];
        av_display_rotation_set(matrix, row.clockwise);
        const kestrum::DisplayRotation rotation = kestrum::RotationOfMatrix(matrix);
        EXPECT_EQ(rotation.filters, row.filters) << row.clockwise;
        EXPECT_EQ(rotation.swapsSides, row.swapsSides) << row.clockwise;
    }
    const std::int32_t singular[9] = {};
    EXPECT_EQ(kestrum::RotationOfMatrix(singular).filters, "");
}

}  // namespace
}  // namespace pellumar
