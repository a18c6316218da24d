// One probe per file: the probe reads a bounded part of a file, tells what FFmpeg's full probe
// tells, and a conversion after it opens and reads its input once, from what the probe learnt
// of the file as it still is.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProbeCache.h"
#include "kestrum/EncoderLine.h"
#include "support/EngineEntry.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::EngineEntry;

// Bytes this process has read through system calls so far (/proc/self/io, rchar).
std::int64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// Counts the openings of one file for reading while it lives: inotify's IN_OPEN events among
// its reads. inotify merges an event into the one before it when they are alike, so openings
// with no reading between them count once: a descriptor opened and held without reading
// (the conversion's watch for a file cut short) and the demuxer's opening right after it are
// one; an opening after the file was read is one more.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(m_fd >= 0 ? inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) : -1)
    {
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool Watching() const { return m_watch >= 0; }

    // The openings since the last call.
    int Take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_OPEN) != 0)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
    int m_watch;
};

std::string Line(const std::string& input, const std::string& options, const std::string& output)
{
    return " encoder -i " + kestrum::QuotePath(input) + " " + options + " " +
           kestrum::QuotePath(output);
}

std::string FirstMessage(const EngineEntry::Run& run)
{
    return run.messages.empty() ? std::string() : run.messages.front();
}

bool Ffmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test::RunProgram("ffmpeg", all) == 0;
}

// A WAV file whose header says 16-bit PCM while its data are MP3 frames, as some programs
// write them: FFmpeg finds the MP3 by looking into the samples.
bool MakeDisguisedWav(const test::TempDir& dir, const std::string& path)
{
    const std::string mp3 = dir.File("inner.mp3");
    if (!Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=3", "-ac", "2",
                 "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0",
                 mp3}))
        return false;
    std::ifstream in(mp3, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    const std::string frames = data.str();
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    };
    const auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    };
    std::string wav = "RIFF" + le32(static_cast<std::uint32_t>(36 + frames.size())) + "WAVE";
    wav +=
        "fmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(44100 * 4) + le16(4) + le16(16);
    wav += "data" + le32(static_cast<std::uint32_t>(frames.size())) + frames;
    std::ofstream out(path, std::ios::binary);
    out << wav;
    return static_cast<bool>(out);
}

class ProbeOnce : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new EngineEntry; }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }

    static EngineEntry* s_engine;
    test::TempDir dir;
};

EngineEntry* ProbeOnce::s_engine = nullptr;

// The bounded probe of sound files tells what ffprobe (FFmpeg's full probe) tells: coding,
// rate, channels and length, for codings whose parameters only their first frames give and
// for the WAV file that holds another coding than its header says.
TEST_F(ProbeOnce, SoundFilesAsTheFullProbeSeesThem)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::string tone = "sine=frequency=440:sample_rate=44100:duration=12";
    const Case cases[] = {
        {"pcm16.wav", {"-c:a", "pcm_s16le"}},
        {"pcm24.wav", {"-c:a", "pcm_s24le"}},
        {"song.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"song.m4a", {"-c:a", "aac"}},
        {"song.ogg", {"-c:a", "libvorbis"}},
        {"song.opus", {"-c:a", "libopus"}},
        {"song.flac", {"-c:a", "flac", "-sample_fmt", "s32"}},
        {"song.aiff", {"-c:a", "pcm_s16be"}},
        {"song.ac3", {"-c:a", "ac3"}},
        {"song.mp2", {"-c:a", "mp2"}},
        {"disguised.wav", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (c.options.empty()) {
            ASSERT_TRUE(MakeDisguisedWav(dir, path));
        } else {
            std::vector<std::string> arguments = {"-f", "lavfi", "-i", tone, "-ac", "2"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back(path);
            ASSERT_TRUE(Ffmpeg(arguments));
        }
        const test::ProbedFile probed = test::Probe(path);
        ASSERT_TRUE(probed.ok);
        const test::ProbedStream* expected = probed.First("audio");
        ASSERT_NE(expected, nullptr);

        KestrumMediaInfoBlock block{};
        ASSERT_EQ(s_engine->Info(path, block), 0);
        ASSERT_EQ(block.streamCount, 1);
        EXPECT_EQ(block.streams[0].type, KESTRUM_STREAM_AUDIO);
        EXPECT_EQ(std::string(block.streams[0].codec), expected->codec);
        EXPECT_EQ(block.streams[0].value0, expected->sampleRate);
        EXPECT_EQ(block.streams[0].value2, expected->channels);
        EXPECT_NEAR(static_cast<double>(block.duration) / 1e6, probed.duration, 0.05);
        EngineEntry::FreeInfo(block);
    }
}

// The probe of a long WAV file reads its header and the 64 KB the WAV demuxer looks at for
// S/PDIF data, not the further 128 KB of samples FFmpeg would search for another coding; a file
// four times as long costs no more.
TEST_F(ProbeOnce, ProbeReadsABoundedPartOfASoundFile)
{
    for (const int seconds : {15, 60}) {
        SCOPED_TRACE(seconds);
        const std::string path = dir.File("long-" + std::to_string(seconds) + ".wav");
        ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i",
                            "sine=sample_rate=44100:duration=" + std::to_string(seconds), "-ac",
                            "2", "-c:a", "pcm_s16le", path}));
        const std::int64_t before = BytesRead();
        KestrumMediaInfoBlock block{};
        ASSERT_EQ(s_engine->Info(path, block), 0);
        const std::int64_t read = BytesRead() - before;
        EXPECT_NEAR(static_cast<double>(block.duration), seconds * 1e6, 1e3);
        EngineEntry::FreeInfo(block);
        EXPECT_LT(read, 128 * 1024) << "bytes read by one probe";
    }
}

// A conversion after the probe opens its input once for reading, also where the first decoded
// pictures size the output; a conversion without a probe before it measures the pictures on the
// packets it then converts. Either way every frame reaches the output.
TEST_F(ProbeOnce, ConversionOpensItsInputOnceAndKeepsEveryFrame)
{
    for (const bool probedFirst : {true, false}) {
        SCOPED_TRACE(probedFirst ? "probed first" : "not probed");
        test::ClipSpec spec;
        spec.seconds = 2;
        spec.width = 176;
        spec.height = 144;
        spec.videoCodec = "libx264";
        const std::string input = dir.File(probedFirst ? "probed.mp4" : "fresh.mp4");
        ASSERT_TRUE(test::MakeClip(input, spec));
        OpenCounter opens(input);
        ASSERT_TRUE(opens.Watching());
        if (probedFirst) {
            KestrumMediaInfoBlock block{};
            ASSERT_EQ(s_engine->Info(input, block), 0);
            EXPECT_EQ(block.streams[0].width, 176);
            EngineEntry::FreeInfo(block);
            EXPECT_EQ(opens.Take(), 1) << "the probe";
        }
        const std::string output = dir.File(probedFirst ? "probed.mkv" : "fresh.mkv");
        const EngineEntry::Run run = s_engine->Convert(
            Line(input, "-f matroska -vcodec mpeg4 -acodec libvorbis -y", output));
        ASSERT_EQ(run.result, 0) << FirstMessage(run);
        EXPECT_EQ(opens.Take(), 1) << "the conversion";

        const test::ProbedFile probed = test::Probe(output);
        ASSERT_TRUE(probed.ok);
        ASSERT_NE(probed.First("video"), nullptr);
        EXPECT_EQ(probed.First("video")->width, 176);
        EXPECT_EQ(probed.First("video")->height, 144);
        EXPECT_EQ(test::CountVideoFrames(output), test::CountVideoFrames(input));
    }
}

// What was learnt of a file is not used for another file under its name: a clip replaced by
// one of another picture size after the probe is converted at its own size.
TEST_F(ProbeOnce, ReplacedFileIsProbedAfresh)
{
    const std::string input = dir.File("clip.mkv");
    test::ClipSpec large;
    large.width = 320;
    large.height = 240;
    ASSERT_TRUE(test::MakeClip(input, large));
    KestrumMediaInfoBlock block{};
    ASSERT_EQ(s_engine->Info(input, block), 0);
    EngineEntry::FreeInfo(block);

    test::ClipSpec small = large;
    small.width = 160;
    small.height = 120;
    const std::string other = dir.File("other.mkv");
    ASSERT_TRUE(test::MakeClip(other, small));
    ASSERT_EQ(std::rename(other.c_str(), input.c_str()), 0);

    const std::string output = dir.File("out.mkv");
    const EngineEntry::Run run =
        s_engine->Convert(Line(input, "-f matroska -vcodec mpeg4 -acodec libvorbis -y", output));
    ASSERT_EQ(run.result, 0) << FirstMessage(run);
    const test::ProbedFile probed = test::Probe(output);
    ASSERT_NE(probed.First("video"), nullptr);
    EXPECT_EQ(probed.First("video")->width, 160);
    EXPECT_EQ(probed.First("video")->height, 120);
}

// The cache holds a bounded number of files, forgets the oldest first, and keeps measured
// pictures when a later opening of the same file adds only its demuxer.
TEST(ProbeCacheTest, BoundedAndKeepsMeasuredPictures)
{
    kestrum::ProbeCache cache(2);
    const auto identity = [](std::uint64_t inode) {
        kestrum::FileIdentity id;
        id.inode = inode;
        id.size = 100;
        return id;
    };
    const AVInputFormat* wav = av_find_input_format("wav");
    const AVInputFormat* mkv = av_find_input_format("matroska");
    kestrum::ProbeFacts measured;
    measured.format = mkv;
    measured.pictures = true;
    measured.sizes = {{AV_CODEC_ID_H264, 176, 144, {}}};
    cache.Store(identity(1), measured);
    kestrum::ProbeFacts plain;
    plain.format = mkv;
    cache.Store(identity(1), plain);
    const auto first = cache.Find(identity(1));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->pictures);
    ASSERT_EQ(first->sizes.size(), 1u);
    EXPECT_EQ(first->sizes[0].width, 176);

    kestrum::ProbeFacts other;
    other.format = wav;
    cache.Store(identity(2), other);
    cache.Store(identity(3), other);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_FALSE(cache.Find(identity(1)).has_value());
    EXPECT_TRUE(cache.Find(identity(3)).has_value());

    kestrum::FileIdentity changed = identity(3);
    changed.changedNs = 1;
    EXPECT_FALSE(cache.Find(changed).has_value());
}

}  // namespace
}  // namespace pellumar
