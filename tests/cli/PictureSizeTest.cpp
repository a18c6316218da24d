// Pictures of odd sizes through pellumar-cli and the real engine, with the presets' "Auto" size
// (the program writes the source's own size into the engine's line): a picture the format can
// hold is converted, enlarged where the encoder codes nothing that small, and one too large for
// the encoder fails with a message that names the file, its picture and the encoder's limit.
// Outputs are checked with ffprobe.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

struct SizeCase {
    const char* name;
    const char* size;    // the clip's picture, as ffmpeg reads it
    const char* format;  // --format
    const char* preset;  // --preset; empty: the format's default
    // The output's video: its codec (ffprobe's name) and picture; empty codec: the item fails
    // with `message`, the whole sentence after the file's name.
    const char* codec;
    int width;
    int height;
    const char* message;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureSize : public testing::TestWithParam<SizeCase> {
protected:
    // Two frames of one colour, in RGB (a 1x1 picture has no 4:2:0 form) and lossless.
    std::string MakeClip(const std::string& size) const
    {
        const std::string path = work.File("picture " + size + ".mkv");
        const int status =
            test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                        "-i", "color=c=red:s=" + size + ":r=25,format=rgb24",
                                        "-frames:v", "2", "-c:v", "ffv1", path});
        return status == 0 ? path : std::string();
    }

    test::ProgramResult Convert(const SizeCase& c, const std::string& clip) const
    {
        std::vector<std::string> arguments = {"--format", c.format, "--output-dir", Out()};
        if (*c.preset != '\0')
            arguments.insert(arguments.end(), {"--preset", c.preset});
        arguments.push_back(clip);
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    std::string Out() const { return work.File("out"); }

    test::TempDir home;
    test::TempDir work;
};

TEST_P(PictureSize, ConvertsWhatTheFormatHoldsAndNamesTheLimitOtherwise)
{
    const SizeCase& c = GetParam();
    const std::string clip = MakeClip(c.size);
    ASSERT_FALSE(clip.empty()) << "the ffmpeg program makes the test clips";
    fs::create_directories(Out());

    const test::ProgramResult r = Convert(c, clip);
    if (*c.codec == '\0') {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Converting \"" + clip + "\" failed: " + c.message), std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::is_empty(Out()));
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = test::Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    const std::string output = lines[0].substr(lines[0].rfind('\t') + 1);
    const test::ProbedFile probed = test::Probe(output);
    ASSERT_TRUE(probed.ok) << output;
    const test::ProbedStream* video = probed.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, c.codec);
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureSize,
    testing::Values(
        // A single pixel: no crop was asked for; 4:2:0 makes it 2x2, x265 and SVT-AV1 code
        // nothing smaller than 16x16 and 64x64; GIF keeps it.
        SizeCase{"OnePixelMpeg4", "1x1", "MP4", "", "mpeg4", 2, 2, ""},
        SizeCase{"OnePixelH264", "1x1", "MP4", "H.264 Format", "h264", 2, 2, ""},
        SizeCase{"OnePixelH265", "1x1", "MP4 - H.265", "", "hevc", 16, 16, ""},
        SizeCase{"OnePixelAv1", "1x1", "MP4 - AV1", "", "av1", 64, 64, ""},
        SizeCase{"OnePixelGif", "1x1", "GIF", "", "gif", 1, 1, ""},
        SizeCase{"TwoPixelsH264", "2x2", "MP4", "H.264 Format", "h264", 2, 2, ""},
        SizeCase{"TwoPixelsH265", "2x2", "MKV - H.265", "", "hevc", 16, 16, ""},
        // Wider than 16384: past x264, libvpx and SVT-AV1, not x265 (which takes so wide a
        // picture only 32 high at least) nor GIF.
        SizeCase{"WideH264", "16385x2", "MP4", "H.264 Format", "", 0, 0,
                 "The picture is 16385x2; the libx264 encoder takes pictures of at most "
                 "16384x16384. Choose a smaller frame size or another video codec."},
        SizeCase{"WideAv1", "16385x2", "MP4 - AV1", "", "", 0, 0,
                 "The picture is 16385x2; the libsvtav1 encoder takes pictures of at most "
                 "16384x8704. Choose a smaller frame size or another video codec."},
        SizeCase{"WideVp9", "16385x2", "WebM - VP9", "", "", 0, 0,
                 "The picture is 16385x2; the libvpx-vp9 encoder takes pictures of at most "
                 "16384x16384. Choose a smaller frame size or another video codec."},
        SizeCase{"WideMpeg4", "16385x2", "MP4", "", "", 0, 0,
                 "The picture is 16385x2; the mpeg4 encoder takes pictures of at most "
                 "8191x8191. Choose a smaller frame size or another video codec."},
        SizeCase{"WideH265", "16385x2", "MP4 - H.265", "", "hevc", 16386, 32, ""},
        SizeCase{"WideGif", "16385x2", "GIF", "", "gif", 16385, 2, ""},
        SizeCase{"WideH264AtItsLimit", "16384x2", "MP4", "H.264 Format", "h264", 16384, 2, ""},
        // MPEG-4 Part 2 codes 8191 at most: an odd side at the limit is made even downwards.
        SizeCase{"OddAtTheMpeg4Limit", "8191x2", "MP4", "", "mpeg4", 8190, 2, ""},
        // Thin and just over 4096 wide: x265 refuses it 16 high, takes it 32 high.
        SizeCase{"ThinH265", "4097x3", "MP4 - H.265", "", "hevc", 4098, 32, ""},
        SizeCase{"ThinH265Narrower", "4000x3", "MP4 - H.265", "", "hevc", 4000, 16, ""},
        SizeCase{"ThinH264", "4097x3", "MP4", "H.264 Format", "h264", 4098, 4, ""},
        SizeCase{"ThinAv1", "4097x3", "MP4 - AV1", "", "av1", 4098, 64, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
