// The output's muxer: FFmpeg's name for the job's container, and the muxers that stand in where
// that one cannot hold the streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MuxerChoice.h"
#include "core/engine/ArgumentLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace kestrum {
namespace {

constexpr const char* kPlainMp4 = "The input lacks video or audio: a plain MP4 file is written.";
constexpr const char* kThreeGp = "AMR or H.263 is written in an MP4 file of the 3GP brand.";

struct Row {
    const char* name;
    const char* format;
    const char* videoCodec;
    const char* audioCodec;
    bool video;
    bool audio;
    const char* muxer;
    std::vector<std::string> notes;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const Row kRows[] = {
    // Without a container name the extension decides, whatever the streams.
    {"ByExtension", "", "h263", "libamr_nb", true, true, "", {}},
    {"AsNamed", "avi", "mpeg4", "libmp3lame", true, true, "avi", {}},
    {"FfmpegNameOfWma", "wma", "", "wmav2", false, true, "asf", {}},
    {"FfmpegNameOfAac", "aac", "", "libfaac", false, true, "adts", {}},
    {"PspWithBoth", "psp", "mpeg4", "libfaac", true, true, "psp", {}},
    {"PspWithoutAudio", "psp", "mpeg4", "libfaac", true, false, "mp4", {kPlainMp4}},
    {"PspWithoutVideo", "psp", "mpeg4", "libfaac", false, true, "mp4", {kPlainMp4}},
    // A PSP file of AMR audio alone is first a plain MP4 and then a 3GP one.
    {"PspOfAmrAlone", "psp", "mpeg4", "libamr_wb", false, true, "3gp", {kPlainMp4, kThreeGp}},
    {"Mp4OfAmrNarrow", "mp4", "mpeg4", "libamr_nb", true, true, "3gp", {kThreeGp}},
    {"Mp4OfAmrWide", "mp4", "", "libamr_wb", false, true, "3gp", {kThreeGp}},
    {"Mp4OfH263", "mp4", "h263", "libfaac", true, true, "3gp", {kThreeGp}},
    // Codecs named for streams that are not written do not count.
    {"Mp4AmrNamedButNoAudio", "mp4", "mpeg4", "libamr_nb", true, false, "mp4", {}},
    {"Mp4H263NamedButNoVideo", "mp4", "h263", "libfaac", false, true, "mp4", {}},
    {"Mp4OfOthers", "mp4", "mpeg4", "libfaac", true, true, "mp4", {}},
    {"MovOfAmr", "mov", "mpeg4", "libamr_nb", true, true, "mov", {}},
};

class MuxerChoiceRow : public testing::TestWithParam<Row> {};

TEST_P(MuxerChoiceRow, Chooses)
{
    const Row& row = GetParam();
    MuxerRequest request;
    request.format = row.format;
    request.videoCodec = row.videoCodec;
    request.audioCodec = row.audioCodec;
    request.video = row.video;
    request.audio = row.audio;
    const MuxerChoice choice = ChooseMuxer(request);
    EXPECT_EQ(choice.muxer, row.muxer);
    EXPECT_EQ(choice.notes, row.notes);
}

INSTANTIATE_TEST_SUITE_P(Rows, MuxerChoiceRow, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// FFmpeg's PSP writer refuses a file without both kinds of stream; a sound alone is written as
// a plain MP4 file, and the run says so.
TEST(MuxerChoiceRun, PspOfSoundAloneIsAPlainMp4)
{
    pellumar::test::ClipSpec spec;
    spec.video = false;
    spec.seconds = 1;
    const std::string source = pellumar::test::CachedClip("sound-1s.m4a", spec);
    ASSERT_FALSE(source.empty());
    pellumar::test::TempDir dir;
    const std::string out = dir.File("sound.mp4");
    const pellumar::test::EngineEntry engine;
    const pellumar::test::EngineEntry::Run run =
        engine.Convert(" encoder -i " + pellumar::QuotePath(source) +
                       " -f psp -acodec libfaac -y " + pellumar::QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_EQ(run.statuses, std::vector<std::string>{kPlainMp4});
    const pellumar::test::ProbedFile probed = pellumar::test::Probe(out);
    ASSERT_TRUE(probed.ok);
    EXPECT_EQ(probed.format, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(probed.Count("audio"), 1);
    EXPECT_EQ(probed.Count("video"), 0);
}

}  // namespace
}  // namespace kestrum
