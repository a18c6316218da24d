// Fitting the whole range into a size: the file on disk is never larger than the size, comes
// close to it, and still holds the whole range; what the passes need beside the output lives
// in a private folder that is gone afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "PartFile.h"
#include "core/engine/ArgumentLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

enum class Clip { Motion, FastMotion, Still };

struct FitCase {
    const char* name;
    Clip clip;
    const char* extension;
    const char* options;  // format and encoders
    std::int64_t size;    // bytes
};

void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr double kSeconds = 6;

class FitSize : public testing::TestWithParam<FitCase> {
protected:
    static void SetUpTestSuite()
    {
        s_engine = new EngineEntry;
        s_folder = new test::TempDir;
        // The engine's private folders go under this run's own temporary folder, so that the
        // test sees whether they are gone.
        s_scratch = new test::TempDir;
        s_engineTemp = s_scratch->File("engine");
        QDir().mkpath(QString::fromStdString(s_engineTemp));
        // Stored nearly losslessly, so that every format has to bring the rate down.
        const auto make = [](const std::string& path, const std::string& picture) {
            const int status = test::RunProgram(
                "ffmpeg", {"-v",        "error",
                           "-f",        "lavfi",
                           "-i",        picture,
                           "-f",        "lavfi",
                           "-i",        "sine=f=440:r=44100:d=" + std::to_string(kSeconds),
                           "-ac",       "2",
                           "-c:v",      "mpeg4",
                           "-q:v",      "2",
                           "-c:a",      "flac",
                           "-shortest", "-y",
                           path});
            return status == 0 ? path : std::string();
        };
        const std::string d = ":d=" + std::to_string(kSeconds);
        s_clips[0] = make(s_folder->File("motion.mkv"), "testsrc2=s=320x240:r=25" + d);
        s_clips[1] = make(s_folder->File("fast.mkv"),
                          "mandelbrot=s=320x240:r=25,trim=duration=" + std::to_string(kSeconds));
        // A slide: one detailed picture held for the whole clip.
        s_clips[2] = make(s_folder->File("still.mkv"),
                          "testsrc2=s=320x240:r=25:d=1,trim=end_frame=1,loop=loop=" +
                              std::to_string(static_cast<int>(kSeconds * 25) - 1) +
                              ":size=1,setpts=N/25/TB");
    }
    static void TearDownTestSuite()
    {
        delete s_engine;
        delete s_folder;
        delete s_scratch;
        s_engine = nullptr;
        s_folder = nullptr;
        s_scratch = nullptr;
    }

    static const std::string& ClipOf(Clip clip) { return s_clips[static_cast<int>(clip)]; }

    // Converts `line` with the engine's temporary folder in s_engineTemp, so that the test
    // sees whether what it keeps there is gone afterwards.
    static EngineEntry::Run Convert(const std::string& line, int cancelAfter = -1)
    {
        const QByteArray before = qgetenv("TMPDIR");
        const bool had = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(s_engineTemp));
        EngineEntry::Run run = s_engine->Convert(line, cancelAfter);
        if (had)
            qputenv("TMPDIR", before);
        else
            qunsetenv("TMPDIR");
        return run;
    }

    // The names in `dir` other than `keep`, joined by commas.
    static std::string Others(const std::string& dir, const QString& keep = {})
    {
        QStringList names = QDir(QString::fromStdString(dir))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(keep);
        return names.join(',').toStdString();
    }

    static EngineEntry* s_engine;
    static test::TempDir* s_folder;
    static test::TempDir* s_scratch;
    static std::string s_engineTemp;  // TMPDIR of the engine
    static std::string s_clips[3];
    test::TempDir dir;
};

EngineEntry* FitSize::s_engine = nullptr;
test::TempDir* FitSize::s_folder = nullptr;
test::TempDir* FitSize::s_scratch = nullptr;
std::string FitSize::s_engineTemp;
std::string FitSize::s_clips[3];

std::string Failure(const EngineEntry::Run& run)
{
    return run.messages.empty() ? std::string() : run.messages.front();
}

TEST_P(FitSize, WholeRangeFitsCloseToTheSize)
{
    const FitCase& c = GetParam();
    const std::string& clip = ClipOf(c.clip);
    ASSERT_FALSE(clip.empty());
    const QString name = QString("fitted %1.%2").arg(c.name, c.extension);
    const std::string out = dir.File(name.toStdString());
    const EngineEntry::Run run =
        Convert(" encoder -i " + QuotePath(clip) + " -fitsize " + std::to_string(c.size) + " " +
                c.options + " -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << Failure(run);
    const qint64 size = QFileInfo(QString::fromStdString(out)).size();
    EXPECT_LE(size, c.size);
    std::string said;
    for (const std::string& status : run.statuses)
        said += "\n" + status;
    EXPECT_GE(static_cast<double>(size), 0.95 * static_cast<double>(c.size)) << size << said;
    // Nothing was cut: the whole range is there, and no limit is said to have ended it.
    EXPECT_TRUE(run.sizeLimits.empty());
    EXPECT_NEAR(test::Probe(out).duration, kSeconds, 0.25);
    // Neither statistics nor scratch files beside the output, nor left behind anywhere.
    EXPECT_EQ(Others(dir.Path(), name), "");
    EXPECT_EQ(Others(s_engineTemp), "");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FitSize,
    testing::Values(
        FitCase{"mp4_h264", Clip::Motion, "mp4", "-f mp4 -vcodec libx264 -acodec aac", 300000},
        FitCase{"mp4_h264_still", Clip::Still, "mp4", "-f mp4 -vcodec libx264 -acodec aac", 120000},
        FitCase{"mkv_h265_fast", Clip::FastMotion, "mkv",
                "-f matroska -vcodec libx265 -acodec libvorbis", 250000},
        FitCase{"webm_vp9", Clip::Motion, "webm", "-f webm -vcodec libvpx-vp9 -acodec libopus",
                200000},
        FitCase{"avi_mpeg4_fast", Clip::FastMotion, "avi",
                "-f avi -vcodec mpeg4 -acodec libmp3lame", 400000},
        FitCase{"mp4_av1", Clip::Motion, "mp4", "-f mp4 -vcodec libsvtav1 -acodec aac", 200000},
        FitCase{"mp3", Clip::Motion, "mp3", "-f mp3 -vn -acodec libmp3lame", 100000}),
    [](const auto& info) { return std::string(info.param.name); });

// A range of the clip is fitted as a whole: its length, not the clip's.
TEST_F(FitSize, ARangeIsFittedWhole)
{
    const std::string out = dir.File("range.mp4");
    const EngineEntry::Run run =
        Convert(" encoder -i " + QuotePath(ClipOf(Clip::Motion)) +
                " -ss 00:00:01.000 -t 00:00:03.000 -fitsize 150000 -f mp4 -vcodec "
                "libx264 -acodec aac -y " +
                QuotePath(out));
    ASSERT_EQ(run.result, 0) << Failure(run);
    const qint64 size = QFileInfo(QString::fromStdString(out)).size();
    EXPECT_LE(size, 150000);
    EXPECT_GE(size, 142500);
    EXPECT_NEAR(test::Probe(out).duration, 3, 0.25);
}

// The private folders that killed runs left behind are removed by the next fitting; a folder
// whose run still holds its lock, one just made, and folders of other names are left alone.
TEST_F(FitSize, LeftoversOfKilledRunsAreSweptAndLiveFoldersKept)
{
    const auto folder = [](const std::string& name, bool lockFile, bool old) {
        const std::string path = s_scratch->Write("engine/" + name + "/stats", "x");
        const std::string folder = path.substr(0, path.rfind('/'));
        if (lockFile)
            s_scratch->Write("engine/" + name + "/.lock", "");
        if (old) {
            const timespec hourAgo{std::time(nullptr) - 3600, 0};
            const timespec times[2] = {hourAgo, hourAgo};
            EXPECT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
        }
        return folder;
    };
    const std::string killed = folder("kestrum-fit-AAAAAA", true, true);
    const std::string noLock = folder("kestrum-fit-DDDDDD", false, true);
    const std::string live = folder("kestrum-fit-BBBBBB", true, true);
    const std::string young = folder("kestrum-fit-CCCCCC", false, false);
    const std::string other = folder("other-fit-AAAAAA", false, true);
    // The live run's lock, held as a run holds it.
    const int lock = open((live + "/.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_TRUE(kestrum::TryLockPartFile(lock));

    const std::string out = dir.File("swept.mp3");
    const EngineEntry::Run run =
        Convert(" encoder -i " + QuotePath(ClipOf(Clip::Motion)) +
                " -fitsize 100000 -f mp3 -vn -acodec libmp3lame -y " + QuotePath(out));
    ASSERT_EQ(run.result, 0) << Failure(run);
    const auto exists = [](const std::string& path) {
        return QDir(QString::fromStdString(path)).exists();
    };
    EXPECT_FALSE(exists(killed));
    EXPECT_FALSE(exists(noLock));
    EXPECT_TRUE(exists(live));
    EXPECT_TRUE(exists(young));
    EXPECT_TRUE(exists(other));
    close(lock);
    for (const std::string& path : {live, young, other})
        QDir(QString::fromStdString(path)).removeRecursively();
}

// Stopped in whichever pass, the run leaves neither an output nor its private folder.
TEST_F(FitSize, AStoppedRunLeavesNothing)
{
    const std::string out = dir.File("stopped.webm");
    for (const int query : {0, 1, 3, 6}) {
        SCOPED_TRACE(query);
        const EngineEntry::Run run = Convert(
            " encoder -i " + QuotePath(ClipOf(Clip::Motion)) +
                " -fitsize 200000 -f webm -vcodec libvpx-vp9 -acodec libopus -y " + QuotePath(out),
            query);
        EXPECT_NE(run.result, 0);
        EXPECT_EQ(Failure(run), "Stopped.");
        EXPECT_EQ(Others(dir.Path()), "");
        EXPECT_EQ(Others(s_engineTemp), "");
    }
}

// Refused before converting, with the reason, and nothing written.
TEST_F(FitSize, RefusalsNameTheFileAndWriteNothing)
{
    struct Refusal {
        const char* options;
        const char* extension;
        std::string says;
    };
    const std::string clip = ClipOf(Clip::Motion);
    const Refusal refusals[] = {
        // Six seconds of 128 kbit/s sound alone are 96 KB and more.
        {"-fitsize 50000 -f mp4 -vcodec libx264 -acodec aac -ab 128000", "mp4",
         "\"" + clip + "\" cannot fit into 49 KB: the least it can take is about "},
        {"-fitsize 10000 -f mp3 -vn -acodec libmp3lame", "mp3",
         "\"" + clip + "\" cannot fit into 10 KB: the least it can take is about 26 KB."},
        {"-fitsize 500000 -f flac -vn -acodec flac", "flac", "has no bit rate to choose"},
        {"-fitsize 500000 -f wav -vn -acodec pcm_s16le", "wav", "has no bit rate to choose"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.options);
        const std::string out = dir.File(std::string("refused.") + r.extension);
        const EngineEntry::Run run =
            Convert(" encoder -i " + QuotePath(clip) + " " + r.options + " -y " + QuotePath(out));
        EXPECT_NE(run.result, 0);
        EXPECT_NE(Failure(run).find(r.says), std::string::npos) << Failure(run);
        EXPECT_EQ(Others(dir.Path()), "");
        EXPECT_EQ(Others(s_engineTemp), "");
    }
}

}  // namespace
}  // namespace pellumar
