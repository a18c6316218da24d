// Picture geometry through pellumar-cli and the real engine. A preset whose size is "Auto" gives
// the cropped picture at its own size with the source's pixel shape; a described format's fixed
// size (or a codec of listed sizes) is a frame: the picture is spread over it with pixels that
// keep its shape. A Modern format's fixed size is a bound: the picture is scaled down, never up,
// to fit inside it in its own orientation, with square pixels. The crop is of the picture as
// shown, turned as the source asks. Outputs are checked with ffprobe: their size and the shape
// of their pixels.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;

// The clips: a 640x480 picture shown with bars 60 rows high above and below a 640x360 picture,
// one with bars 80 columns wide beside a 480x480 picture, and the first again coded upright
// (480x640) and turned a quarter by its display matrix; a 1080x1920 portrait picture, a
// 1920x1080 one, the same coded so and turned to portrait, and a 720x576 picture of pixels 16:15
// wide (shown 768x576).
enum class Clip {
    Letterbox,
    Pillarbox,
    TurnedLetterbox,
    Portrait,
    Wide,
    TurnedPortrait,
    Anamorphic
};

struct CropCase {
    const char* name;
    Clip clip;
    const char* crop;    // --crop; empty: none
    const char* format;  // --format
    const char* preset;  // --preset; empty: the format's default
    int width;           // the output's picture
    int height;
    const char* sampleAspect;  // ffprobe's sample_aspect_ratio; square pixels are "1:1"
};

void PrintTo(const CropCase& c, std::ostream* os)
{
    *os << c.name;
}

class CropSize : public testing::TestWithParam<CropCase> {
protected:
    std::string MakeClip(Clip clip) const
    {
        const std::vector<std::string> head = {"-hide_banner", "-loglevel", "error", "-y",
                                               "-f",           "lavfi",     "-i"};
        const std::vector<std::string> tail = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
        std::string picture;
        std::string path;
        switch (clip) {
            case Clip::Letterbox:
                picture = "testsrc2=s=640x360:r=10:d=1,pad=640:480:0:60";
                path = work.File("letter box.mp4");
                break;
            case Clip::Pillarbox:
                picture = "testsrc2=s=480x480:r=10:d=1,pad=640:480:80:0";
                path = work.File("pillar box.mp4");
                break;
            case Clip::TurnedLetterbox:
                // Bars beside the upright picture: above and below it once turned.
                picture = "testsrc2=s=360x640:r=10:d=1,pad=480:640:60:0";
                path = work.File("turned box.mp4");
                break;
            case Clip::Portrait:
                picture = "testsrc2=s=1080x1920:r=10:d=1";
                path = work.File("portrait.mp4");
                break;
            case Clip::Wide:
                picture = "testsrc2=s=1920x1080:r=10:d=1";
                path = work.File("wide.mp4");
                break;
            case Clip::TurnedPortrait:
                picture = "testsrc2=s=1920x1080:r=10:d=1";
                path = work.File("turned portrait.mp4");
                break;
            case Clip::Anamorphic:
                picture = "testsrc2=s=720x576:r=10:d=1,setsar=16/15";
                path = work.File("anamorphic.mp4");
                break;
        }
        std::vector<std::string> make = head;
        make.push_back(picture);
        make.insert(make.end(), tail.begin(), tail.end());
        const bool turn = clip == Clip::TurnedLetterbox || clip == Clip::TurnedPortrait;
        const std::string plain = turn ? path + ".plain.mp4" : path;
        make.push_back(plain);
        if (test::RunProgram("ffmpeg", make) != 0)
            return {};
        if (!turn)
            return path;
        // FFmpeg 5.1 writes the tag as a matrix only when the stream is copied.
        const bool turned =
            test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", plain,
                                        "-c", "copy", "-metadata:s:v:0", "rotate=90", path}) == 0;
        fs::remove(plain);
        return turned ? path : std::string();
    }

    test::ProgramResult Convert(const CropCase& c, const std::string& clip) const
    {
        std::vector<std::string> arguments = {"--format", c.format, "--output-dir", Out()};
        if (*c.crop != '\0')
            arguments.insert(arguments.end(), {"--crop", c.crop});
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

// The shape of the first video stream's pixels, by ffprobe; unset counts as square.
std::string SampleAspect(const std::string& path)
{
    std::string out;
    if (test::RunProgram("ffprobe",
                         {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=sample_aspect_ratio", "-of", "csv=p=0", path},
                         &out) != 0)
        return "failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out == "N/A" || out == "0:1" ? "1:1" : out;
}

TEST_P(CropSize, OutputSizeAndPixelShape)
{
    const CropCase& c = GetParam();
    const std::string clip = MakeClip(c.clip);
    ASSERT_FALSE(clip.empty()) << "the ffmpeg program makes the test clips";
    fs::create_directories(Out());

    const test::ProgramResult r = Convert(c, clip);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = test::Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    const std::string output = lines[0].substr(lines[0].rfind('\t') + 1);
    const test::ProbedFile probed = test::Probe(output);
    ASSERT_TRUE(probed.ok) << output;
    const test::ProbedStream* video = probed.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
    EXPECT_EQ(SampleAspect(output), c.sampleAspect);
}

INSTANTIATE_TEST_SUITE_P(
    Crops, CropSize,
    testing::Values(
        // "Auto": the cropped picture as it is, square pixels as the source's.
        CropCase{"LetterboxAuto", Clip::Letterbox, "0,60,0,60", "MP4", "", 640, 360, "1:1"},
        CropCase{"LetterboxDetected", Clip::Letterbox, "auto", "AVI", "", 640, 360, "1:1"},
        CropCase{"PillarboxAuto", Clip::Pillarbox, "80,0,80,0", "MP4", "H.264 Format", 480, 480,
                 "1:1"},
        CropCase{"TurnedLetterboxAuto", Clip::TurnedLetterbox, "0,60,0,60", "MKV - H.265", "", 640,
                 360, "1:1"},
        CropCase{"TurnedLetterboxDetected", Clip::TurnedLetterbox, "auto", "MP4", "", 640, 360,
                 "1:1"},
        // A fixed size: 640x360 spread over 320x240 (pixels 4:3 wide) and, for the listed sizes
        // of H.263, over 176x144 and 352x288 (pixels 16:11 wide).
        CropCase{"LetterboxFixedSize", Clip::Letterbox, "0,60,0,60", "AVI", "For Pocket PC", 320,
                 240, "4:3"},
        CropCase{"LetterboxH263", Clip::Letterbox, "0,60,0,60", "Mobile Phone - 3GP", "", 176, 144,
                 "16:11"},
        CropCase{"TurnedLetterboxH263", Clip::TurnedLetterbox, "0,60,0,60", "MP4", "H.263 Format",
                 352, 288, "16:11"},
        // A described format's fixed size stays a frame for a portrait picture too.
        CropCase{"PortraitFixedSize", Clip::Portrait, "", "AVI", "For Pocket PC", 320, 240,
                 "27:64"},
        // A Modern format's fixed size (1280x720) bounds the picture in its own orientation.
        CropCase{"PortraitBound", Clip::Portrait, "", "MP4 - H.265", "720p for Phones", 720, 1280,
                 "1:1"},
        CropCase{"WideBound", Clip::Wide, "", "MP4 - H.265", "720p for Phones", 1280, 720, "1:1"},
        CropCase{"TurnedPortraitBound", Clip::TurnedPortrait, "", "MP4 - H.265", "720p for Phones",
                 720, 1280, "1:1"},
        CropCase{"PortraitBoundH264", Clip::Portrait, "", "MP4 - H.264", "720p for Phones", 720,
                 1280, "1:1"},
        CropCase{"TurnedPortraitFullHdBoundH264", Clip::TurnedPortrait, "", "MP4 - H.264",
                 "1080p for Phones", 1080, 1920, "1:1"},
        // Never enlarged: the cropped 640x360 and the 768x576 shown of 16:15 pixels fit as they
        // are, the latter with square pixels.
        CropCase{"LetterboxBound", Clip::Letterbox, "0,60,0,60", "MP4 - H.265", "720p for Phones",
                 640, 360, "1:1"},
        CropCase{"AnamorphicBound", Clip::Anamorphic, "", "MP4 - H.265", "720p for Phones", 768,
                 576, "1:1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
