// pellumar-cli --burn-subtitles N, run as a program on a black Matroska clip with one ASS
// stream whose event fills the picture's top left quarter from 0.5 s to 1.0 s: burnt into the
// MP4 preset's picture it lights that quarter during the event only; a number past the input's
// subtitle streams fails the item with a message naming the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

constexpr char kDrawing[] =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 96\n"
    "PlayResY: 64\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.50,0:00:01.00,Default,,0,0,0,,{\\an7\\pos(0,0)\\1c&HFFFFFF&\\bord0"
    "\\shad0\\p1}m 0 0 l 48 0 48 32 0 32{\\p0}\n";

class BurnSubtitlesCli : public testing::Test {
protected:
    void SetUp() override
    {
        input = work.File("in/film \"one\" été.mkv");
        const std::string drawing = work.Write("in/drawing.ass", kDrawing);
        QDir().mkpath(QString::fromStdString(work.File("out")));
        ASSERT_EQ(test::RunProgram("ffmpeg",
                                   {"-v", "error", "-f", "lavfi", "-i",
                                    "color=c=black:size=96x64:rate=10:duration=1.5", "-i", drawing,
                                    "-c:v", "mpeg4", "-q:v", "2", "-c:s", "ass", input}),
                  0);
    }

    test::ProgramResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.end(), {"--format", "MP4", "--overwrite", "--output-dir",
                                           work.File("out"), input});
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    // The grey levels of the output's picture at `seconds`, and its size.
    std::vector<std::uint8_t> PictureAt(double seconds, int& width, int& height) const
    {
        const std::string output = work.File("out/film \"one\" été.mp4");
        const test::ProbedFile probed = test::Probe(output);
        const test::ProbedStream* video = probed.First("video");
        if (video == nullptr)
            return {};
        width = video->width;
        height = video->height;
        const std::string grey = work.File("picture.gray");
        if (test::RunProgram("ffmpeg",
                             {"-v", "error", "-y", "-ss", std::to_string(seconds), "-i", output,
                              "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", grey}) != 0)
            return {};
        const std::string bytes = test::ReadAll(grey);
        return {bytes.begin(), bytes.end()};
    }

    test::TempDir home;
    test::TempDir work;
    std::string input;
};

TEST_F(BurnSubtitlesCli, DrawsTheStreamOntoThePicture)
{
    const test::ProgramResult r = Run({"--burn-subtitles", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> before = PictureAt(0.2, width, height);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    EXPECT_LT(*std::max_element(before.begin(), before.end()), 60);
    const std::vector<std::uint8_t> during = PictureAt(0.7, width, height);
    ASSERT_EQ(during.size(), before.size());
    // Around the middle of the top left quarter, wherever the preset's frame puts the picture.
    for (int y = height / 4 - 4; y < height / 4 + 4; ++y) {
        for (int x = width / 4 - 4; x < width / 4 + 4; ++x)
            EXPECT_GT(during[static_cast<std::size_t>(y * width + x)], 200) << x << "," << y;
    }
    EXPECT_LT(during[static_cast<std::size_t>((height * 3 / 4) * width + width * 3 / 4)], 60);
}

TEST_F(BurnSubtitlesCli, AStreamTheInputLacksFailsTheItem)
{
    const test::ProgramResult r = Run({"--burn-subtitles", "2"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(input), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no subtitle stream 2 to burn into the picture; it has 1"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(QDir(QString::fromStdString(work.File("out"))).entryList(QDir::Files).size() > 0);

    const test::ProgramResult zero = Run({"--burn-subtitles", "0"});
    EXPECT_EQ(zero.status, 2) << zero.err;
    EXPECT_NE(zero.err.find("--burn-subtitles"), std::string::npos) << zero.err;
}

}  // namespace
}  // namespace pellumar
