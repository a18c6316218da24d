// Fitting each input into a size through pellumar-cli and the real engine: the size as the
// command line reads it, the engine line and the plan that carry it, the outputs checked on disk
// and with ffprobe, and the refusals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <string>
#include <vector>

#include "core/engine/ArgumentLine.h"
#include "support/CliProcess.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// The clip is made once for the whole suite and shared through statics, while GoogleTest builds a
// new fixture object for each test, so each test has its own home and work directories and finds
// no output left by another.
class FitSizeCli : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_media = new test::TempDir;
        test::ClipSpec spec;
        // The size test relies on this length, both for the duration it expects and for the size
        // it takes to be too small.
        spec.seconds = 4;
        s_clip = s_media->File("clip.mkv");
        // An empty path marks a clip that could not be made; each test asserts on it first, so it
        // stops there instead of running the program without an input.
        if (!test::MakeClip(s_clip, spec))
            s_clip.clear();
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    void SetUp() override
    {
        // The fitted run writes to "out" and the refused one to "small", so the check that no
        // clip.mp4 was left behind cannot be confused by the earlier result.
        QDir().mkpath(QString::fromStdString(work.File("out")));
        QDir().mkpath(QString::fromStdString(work.File("small")));
    }

    test::ProgramResult Run(const std::vector<std::string>& arguments) const
    {
        QProcess process;
        test::PrepareProgram(process, QStringLiteral(PELLUMAR_CLI_PATH), arguments,
                             test::CliEnvironment(home), work.Path());
        return test::RunToEnd(process);
    }

    // The value after `option` in the one engine line a dry run prints, or "" without it.
    std::string LineValue(const std::vector<std::string>& arguments, const std::string& option)
    {
        std::vector<std::string> all = {"--dry-run", "--output-dir", work.File("out")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back(s_clip);
        const test::ProgramResult r = Run(all);
        // GoogleTest's ASSERT macros need a function returning void, so a failure is recorded here
        // and the function still goes on to return a value.
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = test::Lines(r.out);
        // The bracketed text can equal neither a number nor "", so a run that printed no line or
        // several also fails the tests that expect the option to be absent.
        if (lines.size() != 1)
            return "(" + r.out + ")";
        const std::vector<std::string> tokens = SplitArgumentLine(lines[0]);
        // Comparing i + 1 keeps an empty list from wrapping the unsigned size, and an option that
        // is the last token, with no value after it, counts as absent.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == option)
                return tokens[i + 1];
        }
        return {};
    }

    static test::TempDir* s_media;
    static std::string s_clip;
    test::TempDir home;
    test::TempDir work;
};

test::TempDir* FitSizeCli::s_media = nullptr;
std::string FitSizeCli::s_clip;

TEST_F(FitSizeCli, SizeIsReadInBytesOrWithKMG)
{
    ASSERT_FALSE(s_clip.empty());
    // The suffixes are powers of 1024 in either case: 200K is 200 * 1024 = 204800. 2g is
    // 2147483648, one more than a signed 32-bit integer holds.
    const std::pair<const char*, const char*> sizes[] = {
        {"300000", "300000"},
        {"200K", "204800"},
        {"25M", "26214400"},
        {"2g", "2147483648"},
    };
    for (const auto& [given, bytes] : sizes) {
        SCOPED_TRACE(given);
        EXPECT_EQ(LineValue({"--format", "MP4 - H.264", "--fit-size", given}, "-fitsize"), bytes);
        EXPECT_EQ(LineValue({"--format", "MP4 - H.264", "--fit-size", given}, "-fs"), "");
    }
    // The size limit is the other choice of the same size, and stays what it was.
    EXPECT_EQ(LineValue({"--format", "MP4 - H.264", "--size-limit", "100"}, "-fs"), "102400");
    // The limit is given in units of 1024 bytes, so 100 becomes 102400, whereas a bare number for
    // --fit-size is taken as bytes.
    EXPECT_EQ(LineValue({"--format", "MP4 - H.264", "--size-limit", "100"}, "-fitsize"), "");
}

TEST_F(FitSizeCli, RefusalsAreUsageErrors)
{
    ASSERT_FALSE(s_clip.empty());
    // The two size options are tried in both orders, since the refusal must not depend on which is
    // read first.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--format", "MP4 - H.264", "--fit-size", "0"}, "for '--fit-size'"},
        {{"--format", "MP4 - H.264", "--fit-size", "12X"}, "for '--fit-size'"},
        {{"--format", "MP4 - H.264", "--fit-size", "2000G"}, "for '--fit-size'"},
        {{"--format", "MP4 - H.264", "--size-limit", "100", "--fit-size", "1M"},
         "--size-limit and --fit-size cannot both be given"},
        {{"--format", "MP4 - H.264", "--fit-size", "1M", "--size-limit", "100"},
         "--size-limit and --fit-size cannot both be given"},
        {{"--format", "FLAC", "--fit-size", "1M"}, "has no bit rate to choose"},
        {{"--format", "WAV", "--fit-size", "1M"}, "has no bit rate to choose"},
        {{"--format", "GIF", "--fit-size", "1M"}, "has no bit rate to choose"},
    };
    for (const auto& [arguments, says] : cases) {
        SCOPED_TRACE(says);
        std::vector<std::string> all = {"--output-dir", work.File("out")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back(s_clip);
        const test::ProgramResult r = Run(all);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(work.File("out/clip.mp4"))));
    }
}

TEST_F(FitSizeCli, WholeClipFitsAndATooSmallSizeIsRefusedByName)
{
    ASSERT_FALSE(s_clip.empty());
    const std::string out = work.File("out");
    test::ProgramResult r =
        Run({"--format", "MP4 - H.264", "--fit-size", "200K", "--output-dir", out, s_clip});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string fitted = out + "/clip.mp4";
    const qint64 size = QFileInfo(QString::fromStdString(fitted)).size();
    EXPECT_LE(size, 204800);
    // The lower bound is 190 * 1024, 95% of the 204800 allowed, so a result that wastes much of
    // the size fails too.
    EXPECT_GE(size, 194560);
    // The full duration shows that the size was met by the choice of bit rate, not by cutting off
    // the end.
    EXPECT_NEAR(test::Probe(fitted).duration, 4, 0.25);

    // Four seconds of its 128 kbit/s sound alone are more than 20 KB.
    r = Run({"--format", "MP4 - H.264", "--fit-size", "20K", "--output-dir", work.File("small"),
             s_clip});
    // The sound alone takes 128000 * 4 / 8 = 64000 bytes, against the 20 * 1024 = 20480 allowed.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(s_clip + "\" cannot fit into 20 KB: the least it can take is about "),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(work.File("small/clip.mp4"))));
}

TEST_F(FitSizeCli, APlanCarriesTheSize)
{
    ASSERT_FALSE(s_clip.empty());
    const test::ProgramResult r = Run({"--plan", "fit.plan", "--format", "MP4 - H.264",
                                       "--fit-size", "3M", "--output-dir", "out", s_clip});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string plan = test::ReadAll(work.File("fit.plan"));
    // 3M is 3 * 1048576 = 3145728 bytes, and the plan must hold it twice: as a field of its own
    // and within the engine line.
    EXPECT_NE(plan.find("\"fitSizeBytes\":3145728"), std::string::npos) << plan;
    EXPECT_NE(plan.find("-fitsize 3145728"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("sizeLimitBytes"), std::string::npos) << plan;
}

}  // namespace
}  // namespace pellumar
