// The size limit is a promise: whatever the container and its encoders hold back, the file on
// disk is never larger than the limit, and it still decodes to its end.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/engine/ArgumentLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

struct LimitCase {
    const char* name;
    const char* extension;
    const char* options;  // format and encoders
    std::int64_t limit;   // bytes
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SizeLimit : public testing::TestWithParam<LimitCase> {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new EngineEntry;
        s_folder = new test::TempDir;
        // Noise in picture and sound: nothing compresses it, so every format would be far
        // past the limits below. Small pictures keep the slow encoders quick; the sound lasts
        // long enough to pass 300 KB at 320 kb/s.
        s_clip = s_folder->File("noise.mkv");
        const int status = test::RunProgram(
            "ffmpeg", {"-v",   "error",
                       "-f",   "lavfi",
                       "-i",   "nullsrc=s=128x96:r=25:d=12,geq=random(1)*255:128:128",
                       "-f",   "lavfi",
                       "-i",   "anoisesrc=r=44100:a=0.5:d=12",
                       "-ac",  "2",
                       "-c:v", "mpeg4",
                       "-q:v", "2",
                       "-c:a", "flac",
                       "-y",   s_clip});
        if (status != 0)
            s_clip.clear();
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_folder;
        s_engine = nullptr;
        s_folder = nullptr;
    }

    static EngineEntry* s_engine;
    static test::TempDir* s_folder;
    static std::string s_clip;
    test::TempDir dir;
};

EngineEntry* SizeLimit::s_engine = nullptr;
test::TempDir* SizeLimit::s_folder = nullptr;
std::string SizeLimit::s_clip;

// What `ffmpeg -v error` says while decoding all of `path`: nothing for a sound file.
std::string DecodeErrors(const std::string& path)
{
    std::string said;
    const int status = test::RunProgram(
        "sh", {"-c", "ffmpeg -nostdin -v error -i \"$1\" -f null - 2>&1", "sh", path}, &said);
    return status == 0 ? said : "exit status " + std::to_string(status) + ": " + said;
}

TEST_P(SizeLimit, FileFitsAndDecodesToItsEnd)
{
    const LimitCase& c = GetParam();
    ASSERT_FALSE(s_clip.empty());
    const std::string out = dir.File(std::string("limited ") + c.name + "." + c.extension);
    const EngineEntry::Run run =
        s_engine->Convert(" encoder -i " + QuotePath(s_clip) + " -fs " + std::to_string(c.limit) +
                          " " + c.options + " -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    const qint64 size = QFileInfo(QString::fromStdString(out)).size();
    EXPECT_LE(size, c.limit);
    // Ended near the limit, whatever the encoders held back: they are drained and the file
    // cut at a whole packet, so only the last packets' worth is lost.
    EXPECT_GE(size * 10, c.limit * 8) << size;
    EXPECT_EQ(run.sizeLimits, std::vector<std::int64_t>{c.limit});
    EXPECT_EQ(DecodeErrors(out), "");
    // The length the container tells (a FLAC header's sample count, an MP4 index) is the
    // length that is there.
    const double seconds = test::Probe(out).duration;
    EXPECT_GT(seconds, 0);
    EXPECT_LT(seconds, 12);
    if (std::string(c.extension) == "mp4") {
        // The cut copy is written as the output was: its index at the front.
        const std::string bytes = test::ReadAll(out);
        const std::size_t moov = bytes.find("moov");
        ASSERT_NE(moov, std::string::npos);
        EXPECT_LT(moov, bytes.find("mdat"));
    }
}

// A limit the whole conversion stays under ends nothing and is not said to.
TEST_F(SizeLimit, AnOutputUnderItsLimitIsWholeAndNotSaidToBeCut)
{
    ASSERT_FALSE(s_clip.empty());
    const std::string out = dir.File("whole.mp3");
    const EngineEntry::Run run = s_engine->Convert(" encoder -i " + QuotePath(s_clip) +
                                                   " -fs 100000000 -f mp3 -vn -acodec libmp3lame "
                                                   "-ab 64000 -y " +
                                                   QuotePath(out));
    ASSERT_EQ(run.result, 0) << (run.messages.empty() ? "" : run.messages[0]);
    EXPECT_TRUE(run.sizeLimits.empty());
    EXPECT_NEAR(test::Probe(out).duration, 12, 0.2);
}

constexpr std::int64_t kSmall = 100 * 1000;
constexpr std::int64_t kLarger = 300 * 1000;

INSTANTIATE_TEST_SUITE_P(
    Formats, SizeLimit,
    testing::Values(
        LimitCase{"mp4_h264_100k", "mp4", "-f mp4 -vcodec libx264 -b 4000000 -acodec aac", kSmall},
        LimitCase{"mp4_h264_300k", "mp4", "-f mp4 -vcodec libx264 -b 4000000 -acodec aac", kLarger},
        LimitCase{"avi_100k", "avi", "-f avi -vcodec mpeg4 -b 4000000 -acodec libmp3lame", kSmall},
        LimitCase{"avi_300k", "avi", "-f avi -vcodec mpeg4 -b 4000000 -acodec libmp3lame", kLarger},
        LimitCase{"mkv_h265_100k", "mkv",
                  "-f matroska -vcodec libx265 -b 4000000 -acodec libvorbis", kSmall},
        LimitCase{"mkv_h265_300k", "mkv",
                  "-f matroska -vcodec libx265 -b 4000000 -acodec libvorbis", kLarger},
        LimitCase{"webm_vp9_100k", "webm", "-f webm -vcodec libvpx-vp9 -b 4000000 -acodec libopus",
                  kSmall},
        LimitCase{"webm_vp9_300k", "webm", "-f webm -vcodec libvpx-vp9 -b 4000000 -acodec libopus",
                  kLarger},
        LimitCase{"mp3_100k", "mp3", "-f mp3 -vn -acodec libmp3lame -ab 320000", kSmall},
        LimitCase{"mp3_300k", "mp3", "-f mp3 -vn -acodec libmp3lame -ab 320000", kLarger},
        LimitCase{"flac_300k", "flac", "-f flac -vn -acodec flac", kLarger},
        LimitCase{"m4a_aac_100k", "mp4", "-f ipod -vn -acodec aac -ab 320000", kSmall}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
