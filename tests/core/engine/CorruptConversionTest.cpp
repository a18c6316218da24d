// The corrupt-media corpus through the real conversion engine, as the run drives it: every file
// is probed, converted and snapshotted, each within a time bound. None may crash or hang; each
// ends converted (the output read back by ffprobe) or with an error that names the file, and a
// failure leaves nothing behind in the output folder. The sanitizer build runs it too.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/MediaQueries.h"
#include "core/engine/ProgressSink.h"
#include "support/CorruptMedia.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

namespace pellumar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CorruptFile;
using test::TempDir;
using test::Watchdog;

const std::string kProgramDir = PELLUMAR_PROGRAM_DIR;

// Each operation's bounds: at the first the run is asked to stop, at the second the process
// ends naming the file. A one-second clip takes well under a second of either.
constexpr auto kSoftBound = 30s;
constexpr auto kHardBound = 90s;

// Keeps the engine's messages and answers its cancel queries with the watchdog's flag.
class MessageSink : public ProgressSink {
public:
    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t) override {}
    void Position(std::int64_t) override {}
    void Text(TextKind kind, const std::string& text) override
    {
        if (kind == TextKind::Message)
            messages.push_back(text);
    }
    bool CancelRequested() override { return stop.load(); }

    std::atomic<bool> stop{false};
    std::vector<std::string> messages;
};

std::string Label(const CorruptFile& file)
{
    return file.container + " \"" + file.corruption + "\" (" + file.path + ")";
}

// The files a folder holds, hidden ones included: what a failed run left behind.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " | ") + text;
    return joined;
}

// The common targets: MP4 with H.264 and AAC, and MP3 for sound alone. Sizes and rates are
// left to the source ("Auto"), so the header's values reach the encoder's set-up.
EngineOptions Target(const CorruptFile& file, const std::string& output)
{
    EngineOptions options;
    options.inputPath = file.path;
    options.outputPath = output;
    if (test::CorpusIsAudioOnly(file.container)) {
        options.containerFormat = "mp3";
        options.videoDisabled = true;
        options.audioCodec = "libmp3lame";
    } else {
        options.containerFormat = "mp4";
        options.videoCodec = "libx264";
        options.audioCodec = "aac";
    }
    return options;
}

// The size of the first decoded picture of `path`'s first video stream, as ffprobe decodes it;
// nullopt when it decodes none.
std::optional<std::pair<int, int>> DecodedPictureSize(const std::string& path)
{
    std::string decoded;
    if (test::RunProgram("ffprobe",
                         {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=width,height", "-read_intervals", "%+#1", "-of", "csv=p=0", path},
                         &decoded) != 0)
        return std::nullopt;
    int width = 0;
    int height = 0;
    if (std::sscanf(decoded.c_str(), "%d,%d", &width, &height) != 2)
        return std::nullopt;
    return std::pair{width, height};
}

// Whatever a header claims, a reported or written picture is no larger than the input's decoded
// pictures: a header may put the width at 65535, and an output scaled up to that costs
// gigabytes. An encoder may round a side up to an even number.
void ExpectNoLargerPicture(int width, int height, const std::optional<std::pair<int, int>>& decoded,
                           const char* what)
{
    if (!decoded)
        return;
    EXPECT_LE(width, decoded->first + 1) << what << " is larger than the decoded picture";
    EXPECT_LE(height, decoded->second + 1) << what << " is larger than the decoded picture";
}

class CorruptConversion : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_engine.Load(kProgramDir, error)) << error;
        m_files = test::MakeCorruptCorpus(GetParam(), m_dir.Path(), error);
        ASSERT_FALSE(m_files.empty()) << error;
    }

    // A folder of its own for each operation's output, so that anything left behind shows.
    std::string OutputFolder(std::size_t index, const char* operation) const
    {
        const std::string folder = m_dir.File(std::string(operation) + std::to_string(index));
        fs::create_directories(folder);
        return folder;
    }

    ConversionEngine m_engine;
    TempDir m_dir;
    std::vector<CorruptFile> m_files;
};

TEST_P(CorruptConversion, EachFileIsProbedConvertedAndSnapshottedOrRefusedByName)
{
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        const CorruptFile& file = m_files[i];
        const bool clean = file.corruption == "none";
        const std::string name = fs::path(file.path).filename().string();
        SCOPED_TRACE(Label(file));

        // Probe: recognise (301) and media info (302), as an added file is.
        MediaInfo info;
        int usable = 0;
        int inspected = 0;
        {
            const Watchdog watchdog("probing " + Label(file), kSoftBound, nullptr, kHardBound);
            usable = Recognise(m_engine, file.path);
            inspected = Inspect(m_engine, file.path, info);
            EXPECT_FALSE(watchdog.Fired()) << "probing took longer than its bound";
        }
        EXPECT_GE(usable, 0);
        EXPECT_TRUE(inspected == 0 || inspected == 1) << inspected;
        const std::optional<std::pair<int, int>> decoded = DecodedPictureSize(file.path);
        if (inspected == 1) {
            if (const KestrumStreamInfo* video = info.SelectedVideo())
                ExpectNoLargerPicture(video->width, video->height, decoded, "the probed size");
            EXPECT_GE(info.Block().duration, 0);
            EXPECT_GE(info.StreamCount(), 0);
            for (int s = 0; s < info.StreamCount(); ++s) {
                EXPECT_GE(info.Stream(s)->width, 0) << "stream " << s;
                EXPECT_GE(info.Stream(s)->height, 0) << "stream " << s;
            }
        }
        if (clean) {
            EXPECT_EQ(inspected, 1);
            EXPECT_NE(usable & KESTRUM_USABLE_AS_INPUT, 0);
        }

        // Conversion to the common target.
        const std::string outFolder = OutputFolder(i, "convert");
        const EngineOptions options = Target(
            file, outFolder + "/out." + (test::CorpusIsAudioOnly(file.container) ? "mp3" : "mp4"));
        MessageSink sink;
        int converted = -1;
        {
            const Watchdog watchdog(
                "converting " + Label(file), kSoftBound, [&sink] { sink.stop = true; }, kHardBound);
            converted = m_engine.Convert(BuildArgumentLine(options), &sink);
            EXPECT_FALSE(watchdog.Fired()) << "the conversion took longer than its bound";
        }
        if (converted == 0) {
            const test::ProbedFile probed = test::Probe(options.outputPath);
            EXPECT_TRUE(probed.ok) << "ffprobe cannot read the output of " << name;
            EXPECT_FALSE(probed.streams.empty()) << name;
            if (const test::ProbedStream* picture = probed.First("video"))
                ExpectNoLargerPicture(picture->width, picture->height, decoded, "the output");
            EXPECT_EQ(Leftovers(outFolder),
                      std::vector<std::string>{
                          "out." + fs::path(options.outputPath).extension().string().substr(1)});
        } else {
            EXPECT_FALSE(clean) << "the clean clip did not convert: " << Joined(sink.messages);
            const std::string said = Joined(sink.messages);
            ASSERT_FALSE(sink.messages.empty()) << "the failure of " << name << " says nothing";
            EXPECT_TRUE(said.find(name) != std::string::npos ||
                        said.find(options.outputPath) != std::string::npos)
                << "no message names a file: " << said;
            // No range was asked for: a broken input must not be blamed on one.
            EXPECT_EQ(said.find("chosen range"), std::string::npos) << said;
            EXPECT_EQ(Leftovers(outFolder), std::vector<std::string>{})
                << "a failed conversion left files behind";
        }

        // Snapshot: the picture at one second (the first picture of a shorter clip), as the
        // crop dialog asks for it.
        const std::string snapFolder = OutputFolder(i, "snapshot");
        const std::string image = snapFolder + "/picture.png";
        int snapped = -1;
        {
            const Watchdog watchdog("snapshotting " + Label(file), kSoftBound, nullptr, kHardBound);
            snapped = Snapshot(m_engine, file.path, image, 1000);
            EXPECT_FALSE(watchdog.Fired()) << "the snapshot took longer than its bound";
        }
        // One line per file, for reading what the corpus met.
        std::printf("[corpus] %s | %s | probe %s | convert %s | snapshot %s | %s\n",
                    file.container.c_str(), file.corruption.c_str(),
                    inspected == 1 ? "read" : "refused", converted == 0 ? "written" : "refused",
                    snapped == 0 ? "written" : "refused", Joined(sink.messages).c_str());
        if (snapped == 0) {
            const test::ProbedFile probed = test::Probe(image);
            ASSERT_TRUE(probed.ok) << "ffprobe cannot read the snapshot of " << name;
            ASSERT_NE(probed.First("video"), nullptr);
            EXPECT_GT(probed.First("video")->width, 0);
            ExpectNoLargerPicture(probed.First("video")->width, probed.First("video")->height,
                                  decoded, "the snapshot");
        } else {
            EXPECT_FALSE(clean && !test::CorpusIsAudioOnly(file.container))
                << "the clean clip gave no snapshot";
            EXPECT_EQ(Leftovers(snapFolder), std::vector<std::string>{})
                << "a failed snapshot left files behind";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, CorruptConversion,
                         ::testing::ValuesIn(test::CorpusContainers()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace pellumar
