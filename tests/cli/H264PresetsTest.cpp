// The presets of "MP4 - H.264" through pellumar-cli and the real engine: each encodes at its own
// constant quality and speed, read back from the settings record x264 writes into the stream,
// with AAC sound and the index at the front of the file.
#include <gtest/gtest.h>

#include <QProcess>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

struct PresetCase {
    const char* preset;  // --preset; empty: the format's default
    const char* crf;     // as x264 records it
    const char* subme;   // x264's subpixel refinement: 7 at "medium", 8 at "slow"
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << (*c.preset != '\0' ? c.preset : "default");
}

// The value of `key` in x264's settings record ("... crf=21.0 ..."), empty without one.
std::string X264Setting(const std::string& bytes, const std::string& key)
{
    const std::size_t record = bytes.find("x264 - core");
    if (record == std::string::npos)
        return {};
    const std::size_t at = bytes.find(" " + key + "=", record);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size() + 2;
    return bytes.substr(from, bytes.find(' ', from) - from);
}

class H264Presets : public testing::TestWithParam<PresetCase> {
protected:
    test::TempDir home;
    test::TempDir work;
};

TEST_P(H264Presets, EncodeAtTheirQualityAndSpeed)
{
    const PresetCase& c = GetParam();
    const std::string clip = work.File("small clip.mkv");
    ASSERT_EQ(test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                          "-i", "testsrc2=s=160x120:r=10:d=1", "-f", "lavfi", "-i",
                                          "sine=d=1", "-c:v", "mpeg4", "-c:a", "flac", clip}),
              0);
    std::vector<std::string> arguments = {"--format", "MP4 - H.264", "--output-dir",
                                          work.File("out")};
    if (*c.preset != '\0')
        arguments.insert(arguments.end(), {"--preset", c.preset});
    arguments.push_back(clip);
    std::filesystem::create_directories(work.File("out"));
    QProcess process;
    test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                         test::CliEnvironment(home), work.Path());
    const test::ProgramResult r = test::RunToEnd(process);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string output = work.File("out/small clip.mp4");
    const test::ProbedFile probed = test::Probe(output);
    ASSERT_TRUE(probed.ok) << output;
    ASSERT_NE(probed.First("video"), nullptr);
    ASSERT_NE(probed.First("audio"), nullptr);
    EXPECT_EQ(probed.First("video")->codec, "h264");
    EXPECT_EQ(probed.First("audio")->codec, "aac");
    const std::string bytes = test::ReadAll(output);
    EXPECT_EQ(X264Setting(bytes, "rc"), "crf");
    EXPECT_EQ(X264Setting(bytes, "crf"), c.crf);
    EXPECT_EQ(X264Setting(bytes, "subme"), c.subme);
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

INSTANTIATE_TEST_SUITE_P(Presets, H264Presets,
                         testing::Values(PresetCase{"", "21.0", "7"},
                                         PresetCase{"High Quality", "18.0", "8"},
                                         PresetCase{"1080p for Phones", "22.0", "7"},
                                         PresetCase{"720p for Phones", "23.0", "7"}),
                         [](const auto& info) {
                             std::string name =
                                 *info.param.preset != '\0' ? info.param.preset : "Standard";
                             std::erase_if(name, [](char ch) { return !std::isalnum(ch); });
                             return name;
                         });

}  // namespace
}  // namespace pellumar
