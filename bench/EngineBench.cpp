// pellumar-engine-bench: the conversion engine against the ffmpeg program.
//
//  1. Speed and quality: a 60 s 1280x720 25 fps clip with stereo 48 kHz audio is converted with
//     the MP4 "H.264 Format" and the AVI "Auto" presets, once through kestrum-run (the engine in
//     a process of its own, given the argument line the program builds) and once through ffmpeg
//     with the same encoders and values. Median wall time of the runs, and the SSIM of each
//     output against the source.
//  2. Probing: 500 small files recognised and described in-process (engine commands 301 and
//     302) against one `ffprobe -show_format -show_streams` call per file.
//  3. Peak memory (the children's maximum resident set) of the conversions of 1.
//  With --probe-cost, only what one media-information query (302) costs by the file's kind and
//  length: WAV files of 0.2, 10 and 60 seconds and a ten-second MP4, each the first query of a
//  fresh copy (nothing known of it yet), then the query of the same copies again (the engine
//  knows them). Printed, not written to the page.
//
// Media are made with ffmpeg once and kept in <build>/bench-media. The figures go to stdout
// and into the generated block of docs/performance.md (unless --no-doc).
//
// Usage: pellumar-engine-bench [--runs N] [--no-doc] [--modern] [--probe-cost]
// Exit status: 0 when every run succeeded (whether or not the goals are met), 1 otherwise.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/AppIdentity.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PixelFormats.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ArgumentTable.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/MediaInfo.h"
#include "core/engine/PresetOptions.h"
#include "kestrum/KestrumApi.h"

extern char** environ;

namespace pellumar {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The goals the figures are held against.
constexpr double kMaxTimeRatio = 1.02;    // engine wall time / ffmpeg wall time
constexpr double kMinProbeSpeedUp = 50;   // ffprobe loop time / in-process time
constexpr double kMaxExtraMemoryMb = 30;  // engine peak - ffmpeg peak, in MB (10^6 bytes)
constexpr int kProbeFiles = 500;
constexpr const char* kSourceName = "source-1280x720-25fps-60s.mp4";

// ---------------------------------------------------------------------------------------------
// Child processes

struct ChildResult {
    int status = -1;        // exit status; -1 when it did not start or did not exit
    double seconds = 0;     // wall time from start to reaping
    double cpuSeconds = 0;  // user + system time of the child and its threads
    long peakKb = 0;        // maximum resident set (ru_maxrss), KiB
};

// Runs `args` (args[0] looked up in PATH) with stdin from /dev/null and stdout/stderr to the
// given files (/dev/null when empty) and waits for it.
ChildResult RunChild(const std::vector<std::string>& args, const std::string& outPath,
                     const std::string& errPath)
{
    ChildResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.empty() ? "/dev/null" : outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.empty() ? "/dev/null" : errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakKb = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Starts every measured child from a small process forked before the benchmark loads the
// engine or builds the catalogue. A child's peak memory includes that of the process it was
// started from (the kernel carries the old address space's high-water mark across exec), so
// starting children from the grown benchmark itself would inflate small peaks.
// Not thread-safe; one request at a time.
class Launcher {
public:
    Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;
    ~Launcher()
    {
        if (m_request >= 0)
            close(m_request);
        if (m_reply >= 0)
            close(m_reply);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    bool Start()
    {
        int request[2];
        int reply[2];
        if (pipe(request) != 0)
            return false;
        if (pipe(reply) != 0) {
            close(request[0]);
            close(request[1]);
            return false;
        }
        m_pid = fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            close(request[1]);
            close(reply[0]);
            Serve(request[0], reply[1]);
            _exit(0);
        }
        close(request[0]);
        close(reply[1]);
        m_request = request[1];
        m_reply = reply[0];
        return true;
    }

    ChildResult Run(const std::vector<std::string>& args, const std::string& outPath = {},
                    const std::string& errPath = {})
    {
        std::vector<std::string> message{outPath, errPath};
        message.insert(message.end(), args.begin(), args.end());
        ChildResult result;
        if (!SendStrings(m_request, message) || !ReadAll(m_reply, &result, sizeof result))
            return ChildResult{};
        return result;
    }

private:
    static bool SendStrings(int fd, const std::vector<std::string>& strings)
    {
        const auto count = static_cast<std::uint32_t>(strings.size());
        if (!WriteAll(fd, &count, sizeof count))
            return false;
        for (const std::string& s : strings) {
            const auto size = static_cast<std::uint32_t>(s.size());
            if (!WriteAll(fd, &size, sizeof size) || !WriteAll(fd, s.data(), s.size()))
                return false;
        }
        return true;
    }

    static bool ReceiveStrings(int fd, std::vector<std::string>& strings)
    {
        std::uint32_t count = 0;
        if (!ReadAll(fd, &count, sizeof count))
            return false;
        strings.assign(count, {});
        for (std::string& s : strings) {
            std::uint32_t size = 0;
            if (!ReadAll(fd, &size, sizeof size))
                return false;
            s.resize(size);
            if (size > 0 && !ReadAll(fd, s.data(), size))
                return false;
        }
        return true;
    }

    [[noreturn]] static void Serve(int request, int reply)
    {
        std::vector<std::string> message;
        while (ReceiveStrings(request, message) && message.size() >= 3) {
            const std::vector<std::string> args(message.begin() + 2, message.end());
            const ChildResult result = RunChild(args, message[0], message[1]);
            if (!WriteAll(reply, &result, sizeof result))
                break;
        }
        _exit(0);
    }

    pid_t m_pid = -1;
    int m_request = -1;
    int m_reply = -1;
};

// ---------------------------------------------------------------------------------------------
// Small helpers

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    return fs::path(std::string(path, static_cast<std::size_t>(length))).parent_path();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Megabytes(long kib)
{
    return static_cast<double>(kib) * 1024 / 1e6;
}

// A command line for people to read and paste: arguments quoted where the shell needs it.
std::string ShellLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& arg : args) {
        if (!line.empty())
            line += ' ';
        const bool plain = !arg.empty() && arg.find_first_not_of(
                                               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW"
                                               "XYZ0123456789-_./:=,+%@") == std::string::npos;
        line += plain ? arg : "'" + arg + "'";
    }
    return line;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The engine library loaded into this process, for the in-process probes and for the source
// stream values that presets fall back on.
class Engine {
public:
    explicit Engine(const std::string& library)
    {
        m_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_library == nullptr)
            return;
        auto entry = reinterpret_cast<KestrumEntryFunction>(dlsym(m_library, KESTRUM_ENTRY_NAME));
        KestrumInfoRecord info{};
        info.size = sizeof info;
        KestrumInitRecord init{};
        init.size = sizeof init;
        init.streamArray = pellumar::MediaInfo::AllocateStreams;
        if (entry != nullptr && entry(KESTRUM_IDENTIFY, &info, 1) == 0 &&
            entry(KESTRUM_INITIALISE, &init, 0) == 0)
            m_entry = entry;
    }
    ~Engine()
    {
        if (m_entry != nullptr)
            m_entry(KESTRUM_CLOSE, nullptr, 0);
        if (m_library != nullptr)
            dlclose(m_library);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Loaded() const { return m_entry != nullptr; }

    // Recognise flags, or -1.
    int Recognise(const std::string& path) const
    {
        std::int32_t flags = 0;
        return m_entry(KESTRUM_RECOGNISE, const_cast<char*>(path.c_str()),
                       reinterpret_cast<intptr_t>(&flags)) == 0
                   ? flags
                   : -1;
    }

    // Fills `block`; the caller frees block.streams with std::free.
    bool Info(const std::string& path, KestrumMediaInfoBlock& block) const
    {
        return m_entry(KESTRUM_MEDIA_INFO, const_cast<char*>(path.c_str()),
                       reinterpret_cast<intptr_t>(&block)) == 0;
    }

private:
    void* m_library = nullptr;
    KestrumEntryFunction m_entry = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Media

// Makes `path` with ffmpeg unless it exists; written under a temporary name first so that a
// broken-off run leaves nothing that looks finished.
bool MakeMedia(Launcher& launcher, const fs::path& path, const std::vector<std::string>& inputs,
               const std::vector<std::string>& encoding)
{
    if (fs::exists(path) && fs::file_size(path) > 0)
        return true;
    const fs::path partial = path.parent_path() / ("partial-" + path.filename().string());
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-v", "error"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), encoding.begin(), encoding.end());
    args.push_back(partial);
    const fs::path log = path.parent_path() / "make.log";
    if (launcher.Run(args, {}, log).status != 0) {
        std::fprintf(stderr, "cannot make %s:\n%s", path.c_str(), ReadText(log).c_str());
        return false;
    }
    fs::rename(partial, path);
    return true;
}

bool MakeSource(Launcher& launcher, const fs::path& path)
{
    if (!fs::exists(path)) {
        std::printf("making the 60 s source clip (once)...\n");
        std::fflush(stdout);
    }
    return MakeMedia(launcher, path,
                     {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=60", "-f",
                      "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60"},
                     {"-c:v", "libx264", "-crf", "18", "-preset", "medium", "-pix_fmt", "yuv420p",
                      "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-shortest"});
}

// The few distinct small files behind the 500 probed names: several containers and codecs.
struct ProbeKind {
    const char* extension;
    std::vector<std::string> encoding;
};

const std::vector<ProbeKind>& ProbeKinds()
{
    static const std::vector<ProbeKind> kinds = {
        {"mp4", {"-c:v", "libx264", "-c:a", "aac"}},
        {"mkv", {"-c:v", "mpeg4", "-c:a", "libvorbis"}},
        {"avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
        {"mov", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
        {"flv", {"-c:v", "flv", "-c:a", "libmp3lame"}},
        {"webm", {"-c:v", "libvpx", "-c:a", "libopus", "-ar", "48000"}},
        {"mpg", {"-c:v", "mpeg1video", "-c:a", "mp2"}},
        {"mp3", {"-vn", "-c:a", "libmp3lame"}},
        {"wav", {"-vn", "-c:a", "pcm_s16le"}},
        {"m4a", {"-vn", "-c:a", "aac"}},
        {"ogg", {"-vn", "-c:a", "libvorbis"}},
    };
    return kinds;
}

// The 500 probed files: copies of the distinct ones under numbered names.
std::vector<std::string> MakeProbeFiles(Launcher& launcher, const fs::path& media)
{
    const fs::path kindsFolder = media / "probe-kinds";
    const fs::path filesFolder = media / "probe";
    fs::create_directories(kindsFolder);
    fs::create_directories(filesFolder);
    std::vector<fs::path> originals;
    for (const ProbeKind& kind : ProbeKinds()) {
        const fs::path path = kindsFolder / (std::string("clip.") + kind.extension);
        if (!MakeMedia(launcher, path,
                       {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.2", "-f",
                        "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.2"},
                       [&] {
                           std::vector<std::string> encoding = kind.encoding;
                           encoding.insert(encoding.end(), {"-ac", "2", "-shortest"});
                           return encoding;
                       }()))
            return {};
        originals.push_back(path);
    }
    std::vector<std::string> files;
    for (int i = 0; i < kProbeFiles; ++i) {
        const fs::path& original = originals[static_cast<std::size_t>(i) % originals.size()];
        char name[32];
        std::snprintf(name, sizeof name, "clip-%03d", i);
        const fs::path path = filesFolder / (name + original.extension().string());
        if (!fs::exists(path))
            fs::copy_file(original, path);
        files.push_back(path);
    }
    return files;
}

// Reads a file once so that the first timed run does not pay for the disk.
void WarmUp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

// ---------------------------------------------------------------------------------------------
// 1 and 3: conversions

struct ConversionCase {
    const char* label;
    const char* format;  // the format's display name in the catalogue
    const char* preset;
    const char* outName;
};

struct Side {
    std::vector<std::string> command;
    fs::path output;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<long> peakKb;
    std::optional<double> ssim;

    double MedianSeconds() const { return Median(seconds); }
    double MedianCpu() const { return Median(cpuSeconds); }
    long PeakKb() const
    {
        return peakKb.empty() ? 0 : *std::max_element(peakKb.begin(), peakKb.end());
    }
};

struct ConversionResult {
    const ConversionCase* which = nullptr;
    std::string engineLine;
    Side engine;
    Side ffmpeg;
};

// The encoder and muxer names as the ffmpeg program knows them; the engine translates the
// catalogue's names the same way.
std::string FfmpegEncoder(const std::string& name)
{
    if (name == "libfaac")
        return "aac";
    if (name == "vorbis")
        return "libvorbis";
    return name;
}

std::string FfmpegMuxer(const std::string& name)
{
    if (name == "wma")
        return "asf";
    if (name == "aac")
        return "adts";
    return name;
}

std::string BitRate(std::int32_t bits)
{
    return bits % 1000 == 0 ? std::to_string(bits / 1000) + "k" : std::to_string(bits);
}

// The ffmpeg command that does what the engine's options say.
std::vector<std::string> FfmpegCommand(const EngineOptions& o)
{
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", o.inputPath};
    if (o.videoDisabled) {
        args.push_back("-vn");
    } else {
        if (!o.videoCodec.empty())
            args.insert(args.end(), {"-c:v", FfmpegEncoder(o.videoCodec)});
        const auto names = PixelFormatNames();
        if (o.pixelFormat >= 0 && static_cast<std::size_t>(o.pixelFormat) < names.size())
            args.insert(args.end(),
                        {"-pix_fmt", std::string(names[static_cast<std::size_t>(o.pixelFormat)])});
        if (o.width > 0 && o.height > 0)
            args.insert(args.end(),
                        {"-s", std::to_string(o.width) + "x" + std::to_string(o.height)});
        if (o.frameRateNum > 0 && o.frameRateDen > 0)
            args.insert(args.end(),
                        {"-r", o.frameRateDen == 1 ? std::to_string(o.frameRateNum)
                                                   : std::to_string(o.frameRateNum) + "/" +
                                                         std::to_string(o.frameRateDen)});
        if (o.videoBitRate > 0)
            args.insert(args.end(), {"-b:v", BitRate(o.videoBitRate)});
        // The encoders of today as the engine opens them: constant quality, speed, 8 bits
        // unless 10 are asked, "hvc1" for H.265 in MP4.
        static constexpr const char* kX265Presets[] = {"ultrafast", "superfast", "veryfast",
                                                       "faster",    "fast",      "medium",
                                                       "slow",      "slower",    "veryslow"};
        if (o.videoCodec == "libx265" || o.videoCodec == "libsvtav1" ||
            o.videoCodec == "libvpx-vp9") {
            args.insert(args.end(),
                        {"-pix_fmt", o.videoBitDepth == 10 ? "yuv420p10le" : "yuv420p"});
            if (o.videoQuality > 0)
                args.insert(args.end(), {"-crf", std::to_string(o.videoQuality)});
        }
        if (o.videoCodec == "libx265") {
            const int step = o.videoSpeed >= 1 && o.videoSpeed <= 9 ? o.videoSpeed : 6;
            args.insert(args.end(),
                        {"-preset", kX265Presets[step - 1], "-x265-params", "log-level=error"});
            if (o.containerFormat == "mp4")
                args.insert(args.end(), {"-tag:v", "hvc1"});
        } else if (o.videoCodec == "libsvtav1" && o.videoSpeed > 0) {
            args.insert(args.end(), {"-preset", std::to_string(o.videoSpeed)});
        } else if (o.videoCodec == "libvpx-vp9") {
            if (o.videoQuality > 0)
                args.insert(args.end(), {"-b:v", "0"});
            if (o.videoSpeed > 0)
                args.insert(args.end(), {"-cpu-used", std::to_string(o.videoSpeed)});
            args.insert(args.end(), {"-deadline", "good", "-row-mt", "1"});
        }
    }
    if (o.audioDisabled) {
        args.push_back("-an");
    } else {
        if (!o.audioCodec.empty())
            args.insert(args.end(), {"-c:a", FfmpegEncoder(o.audioCodec)});
        if (o.audioBitRate > 0)
            args.insert(args.end(), {"-b:a", BitRate(o.audioBitRate)});
        if (o.sampleRate > 0)
            args.insert(args.end(), {"-ar", std::to_string(o.sampleRate)});
        if (o.channels > 0)
            args.insert(args.end(), {"-ac", std::to_string(o.channels)});
    }
    if (!o.containerFormat.empty())
        args.insert(args.end(), {"-f", FfmpegMuxer(o.containerFormat)});
    if (o.containerFormat == "mp4" || o.containerFormat == "ipod")
        args.insert(args.end(), {"-movflags", "+faststart"});  // as the engine writes them
    args.push_back(o.outputPath);
    return args;
}

// The source's first video and audio streams as the engine reports them (command 302), the
// values the program gives presets for "Auto".
bool SourceValues(const Engine& engine, const std::string& path,
                  std::optional<VideoStreamValues>& video, std::optional<AudioStreamValues>& audio)
{
    KestrumMediaInfoBlock block{};
    if (!engine.Info(path, block))
        return false;
    for (int i = 0; i < block.streamCount; ++i) {
        const KestrumStreamInfo& s = block.streams[i];
        if (s.type == KESTRUM_STREAM_VIDEO && !video)
            video = VideoStreamValues{{s.value0, s.value1}, s.value2, {s.width, s.height}};
        if (s.type == KESTRUM_STREAM_AUDIO && !audio)
            audio = AudioStreamValues{s.value0, s.value1, s.value2};
    }
    std::free(block.streams);
    return true;
}

// Size and pixel format of the first video stream, via ffprobe.
struct PictureShape {
    int width = 0;
    int height = 0;
    std::string pixelFormat;
};

std::optional<PictureShape> ProbePicture(Launcher& launcher, const fs::path& path,
                                         const fs::path& scratch)
{
    const fs::path out = scratch / "picture.txt";
    if (launcher
            .Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=width,height,pix_fmt", "-of", "csv=p=0", path},
                 out)
            .status != 0)
        return std::nullopt;
    PictureShape shape;
    char format[64] = {};
    if (std::sscanf(ReadText(out).c_str(), "%d,%d,%63[a-z0-9_]", &shape.width, &shape.height,
                    format) != 3)
        return std::nullopt;
    shape.pixelFormat = format;
    return shape;
}

// SSIM ("All") of `output`'s video against `source`'s. An output of another size or pixel
// format (such as full-range yuvj420p) is first brought to the source's, so that the frames
// are compared as the source has them.
std::optional<double> Ssim(Launcher& launcher, const fs::path& output, const fs::path& source,
                           const fs::path& scratch)
{
    const auto out = ProbePicture(launcher, output, scratch);
    const auto in = ProbePicture(launcher, source, scratch);
    if (!out || !in)
        return std::nullopt;
    std::string graph = "[0:v][1:v]ssim";
    if (out->width != in->width || out->height != in->height ||
        out->pixelFormat != in->pixelFormat) {
        graph = "[0:v]scale=" + std::to_string(in->width) + ":" + std::to_string(in->height) +
                ":flags=bicubic,format=" + in->pixelFormat + "[like];[like][1:v]ssim";
    }
    const fs::path log = scratch / "ssim.log";
    if (launcher
            .Run({"ffmpeg", "-nostdin", "-hide_banner", "-i", output, "-i", source, "-lavfi", graph,
                  "-f", "null", "-"},
                 {}, log)
            .status != 0)
        return std::nullopt;
    const std::string text = ReadText(log);
    const std::size_t at = text.rfind("All:");
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtod(text.c_str() + at + 4, nullptr);
}

bool RunOnce(Launcher& launcher, Side& side, const fs::path& log)
{
    const ChildResult r = launcher.Run(side.command, {}, log);
    if (r.status != 0) {
        std::fprintf(stderr, "failed (status %d): %s\n%s", r.status,
                     ShellLine(side.command).c_str(), ReadText(log).c_str());
        return false;
    }
    side.seconds.push_back(r.seconds);
    side.cpuSeconds.push_back(r.cpuSeconds);
    side.peakKb.push_back(r.peakKb);
    std::printf("    %-7s run %zu: %7.2f s wall, %7.2f s CPU, %7.1f MB peak\n",
                side.command[0] == "ffmpeg" ? "ffmpeg" : "engine", side.seconds.size(), r.seconds,
                r.cpuSeconds, Megabytes(r.peakKb));
    std::fflush(stdout);
    return true;
}

std::optional<ConversionResult> RunConversion(Launcher& launcher, const Engine& engine,
                                              const MediaCatalogue& catalogue,
                                              const ConversionCase& which, const fs::path& bin,
                                              const fs::path& media, const fs::path& source,
                                              int runs)
{
    const OutputFormat* format = catalogue.FindFormat(which.format);
    const Preset* preset = nullptr;
    if (format != nullptr) {
        for (const auto& p : format->Presets()) {
            if (p->settings().name.str() == which.preset)
                preset = p.get();
        }
    }
    if (preset == nullptr) {
        std::fprintf(stderr, "the catalogue has no %s preset \"%s\"\n", which.format, which.preset);
        return std::nullopt;
    }
    std::optional<VideoStreamValues> video;
    std::optional<AudioStreamValues> audio;
    if (!SourceValues(engine, source, video, audio)) {
        std::fprintf(stderr, "the engine cannot describe %s\n", source.c_str());
        return std::nullopt;
    }

    const fs::path outFolder = media / "out";
    fs::create_directories(outFolder);
    ConversionResult result;
    result.which = &which;

    // The line exactly as the program builds it.
    EngineOptions options;
    options.inputPath = source;
    options.outputPath = outFolder / (std::string("engine-") + which.outName);
    ApplyPresetToOptions(options, *preset, video ? &*video : nullptr, audio ? &*audio : nullptr);
    result.engineLine = BuildArgumentLine(options);
    result.engine.command = {bin / "kestrum-run", result.engineLine};
    result.engine.output = options.outputPath;

    options.outputPath = outFolder / (std::string("ffmpeg-") + which.outName);
    result.ffmpeg.command = FfmpegCommand(options);
    result.ffmpeg.output = options.outputPath;

    std::printf("\n%s: %s / \"%s\"\n  engine line: %s\n  ffmpeg:      %s\n", which.label,
                which.format, which.preset, result.engineLine.c_str(),
                ShellLine(result.ffmpeg.command).c_str());
    std::fflush(stdout);

    // Alternate which side goes first, so that neither always runs on a warmer machine.
    const fs::path log = outFolder / "run.log";
    for (int run = 0; run < runs; ++run) {
        Side& first = run % 2 == 0 ? result.engine : result.ffmpeg;
        Side& second = run % 2 == 0 ? result.ffmpeg : result.engine;
        if (!RunOnce(launcher, first, log) || !RunOnce(launcher, second, log))
            return std::nullopt;
    }
    result.engine.ssim = Ssim(launcher, result.engine.output, source, outFolder);
    result.ffmpeg.ssim = Ssim(launcher, result.ffmpeg.output, source, outFolder);
    const double ratio = result.engine.MedianSeconds() / result.ffmpeg.MedianSeconds();
    std::printf("  median wall: engine %.2f s, ffmpeg %.2f s, ratio %.3f (goal <= %.2f)\n",
                result.engine.MedianSeconds(), result.ffmpeg.MedianSeconds(), ratio, kMaxTimeRatio);
    std::printf("  SSIM: engine %s, ffmpeg %s\n",
                result.engine.ssim ? Fixed(*result.engine.ssim, 6).c_str() : "?",
                result.ffmpeg.ssim ? Fixed(*result.ffmpeg.ssim, 6).c_str() : "?");
    std::printf("  peak memory: engine %.1f MB, ffmpeg %.1f MB, difference %+.1f MB\n",
                Megabytes(result.engine.PeakKb()), Megabytes(result.ffmpeg.PeakKb()),
                Megabytes(result.engine.PeakKb()) - Megabytes(result.ffmpeg.PeakKb()));
    std::fflush(stdout);
    return result;
}

bool TimeMet(const ConversionResult& r)
{
    return r.engine.MedianSeconds() <= kMaxTimeRatio * r.ffmpeg.MedianSeconds();
}

// Compared at the four decimals the figures are given with.
bool SsimMet(const ConversionResult& r)
{
    return r.engine.ssim && r.ffmpeg.ssim &&
           std::round(*r.engine.ssim * 1e4) >= std::round(*r.ffmpeg.ssim * 1e4);
}

bool MemoryMet(const ConversionResult& r)
{
    return Megabytes(r.engine.PeakKb()) - Megabytes(r.ffmpeg.PeakKb()) <= kMaxExtraMemoryMb;
}

// ---------------------------------------------------------------------------------------------
// 2: probing

struct ProbeResult {
    double inProcessSeconds = 0;  // median of the passes
    double ffprobeSeconds = 0;
    int usable = 0;     // files the engine recognised as conversion input
    int described = 0;  // files the engine described (302 succeeded)
    int ffprobeOk = 0;  // files ffprobe read without error
};

ProbeResult RunProbes(Launcher& launcher, const Engine& engine,
                      const std::vector<std::string>& files, int passes)
{
    ProbeResult result;
    std::printf("\nProbing %zu files\n", files.size());
    std::vector<double> times;
    for (int pass = 0; pass < passes; ++pass) {
        int usable = 0;
        int described = 0;
        const Clock::time_point start = Clock::now();
        for (const std::string& file : files) {
            const int flags = engine.Recognise(file);
            if (flags > 0 && (flags & KESTRUM_USABLE_AS_INPUT) != 0)
                ++usable;
            KestrumMediaInfoBlock block{};
            if (engine.Info(file, block))
                ++described;
            std::free(block.streams);
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        std::printf("    in-process pass %d: %.3f s\n", pass + 1, times.back());
        result.usable = usable;
        result.described = described;
    }
    result.inProcessSeconds = Median(times);

    const Clock::time_point start = Clock::now();
    for (const std::string& file : files) {
        if (launcher.Run({"ffprobe", "-v", "error", "-show_format", "-show_streams", file})
                .status == 0)
            ++result.ffprobeOk;
    }
    result.ffprobeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("    ffprobe loop: %.2f s\n", result.ffprobeSeconds);
    std::printf(
        "  in-process %.3f s (%.2f ms a file; %d recognised as input, %d described), "
        "ffprobe %.2f s (%.1f ms a file; %d read), %.0fx faster (goal >= %.0fx)\n",
        result.inProcessSeconds, result.inProcessSeconds * 1000 / files.size(), result.usable,
        result.described, result.ffprobeSeconds, result.ffprobeSeconds * 1000 / files.size(),
        result.ffprobeOk, result.ffprobeSeconds / result.inProcessSeconds, kMinProbeSpeedUp);
    std::fflush(stdout);
    return result;
}

// What one 302 costs by kind and length (--probe-cost): median milliseconds of the first query
// of `copies` fresh copies of each file, and of a second query of the same copies.
int RunProbeCost(Launcher& launcher, const Engine& engine, const fs::path& media)
{
    struct Kind {
        const char* name;
        const char* file;
        std::vector<std::string> inputs;
        std::vector<std::string> encoding;
    };
    const auto tone = [](const char* seconds) {
        return std::vector<std::string>{
            "-f", "lavfi", "-i",
            std::string("sine=frequency=440:sample_rate=44100:duration=") + seconds};
    };
    const Kind kinds[] = {
        {"WAV, 0.2 s, 44.1 kHz stereo", "short.wav", tone("0.2"), {"-ac", "2"}},
        {"WAV, 10 s, 44.1 kHz stereo", "ten.wav", tone("10"), {"-ac", "2"}},
        {"WAV, 60 s, 44.1 kHz stereo", "sixty.wav", tone("60"), {"-ac", "2"}},
        {"MP4, 10 s, 640x360 H.264 + AAC",
         "ten.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100:duration=10"},
         {"-c:v", "libx264", "-c:a", "aac", "-ac", "2", "-shortest"}},
    };
    constexpr int kCopies = 50;
    const fs::path folder = media / "probe-cost";
    fs::create_directories(folder);
    std::printf("| One 302 query (median of %d files) | First query | Again |\n|---|---:|---:|\n",
                kCopies);
    for (const Kind& kind : kinds) {
        const fs::path original = folder / kind.file;
        if (!MakeMedia(launcher, original, kind.inputs, kind.encoding))
            return 1;
        // Fresh copies each run: new files the engine has learnt nothing of.
        const fs::path copies = folder / "copies";
        fs::remove_all(copies);
        fs::create_directories(copies);
        std::vector<std::string> files;
        for (int i = 0; i < kCopies; ++i) {
            const fs::path copy = copies / (std::to_string(i) + "-" + kind.file);
            fs::copy_file(original, copy);
            WarmUp(copy);
            files.push_back(copy.string());
        }
        std::vector<double> first;
        std::vector<double> again;
        for (std::vector<double>* times : {&first, &again}) {
            for (const std::string& file : files) {
                KestrumMediaInfoBlock block{};
                const Clock::time_point start = Clock::now();
                const bool ok = engine.Info(file, block);
                times->push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                std::free(block.streams);
                if (!ok) {
                    std::fprintf(stderr, "the engine cannot describe %s\n", file.c_str());
                    return 1;
                }
            }
        }
        std::printf("| %s | %s ms | %s ms |\n", kind.name, Fixed(Median(first), 2).c_str(),
                    Fixed(Median(again), 2).c_str());
        std::fflush(stdout);
        fs::remove_all(copies);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The figures block of docs/performance.md

constexpr const char* kBlockBegin = "<!-- engine-bench figures: begin -->";
constexpr const char* kBlockEnd = "<!-- engine-bench figures: end -->";

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

std::string Machine(Launcher& launcher, const fs::path& scratch)
{
    std::string cpu = "unknown processor";
    std::istringstream info(ReadText("/proc/cpuinfo"));
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    const fs::path out = scratch / "version.txt";
    launcher.Run({"ffmpeg", "-version"}, out);
    std::string version = FirstLine(ReadText(out));
    version = version.substr(0, version.find(" Copyright"));
    return cpu + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + version;
}

// The one-minute load average, as /proc/loadavg gives it.
std::string LoadAverage()
{
    const std::string text = ReadText("/proc/loadavg");
    return text.substr(0, text.find(' '));
}

const char* YesNo(bool met)
{
    return met ? "yes" : "**no**";
}

// One conversion's row of the figure tables up to its SSIM cells, ending with "|": the
// conversion, wall times, their ratio, CPU times and SSIM of the engine and of ffmpeg.
std::string ConversionCells(const ConversionResult& r)
{
    std::ostringstream o;
    o << "| " << r.which->format << " \"" << r.which->preset << "\" | "
      << Fixed(r.engine.MedianSeconds(), 2) << " s | " << Fixed(r.ffmpeg.MedianSeconds(), 2)
      << " s | " << Fixed(r.engine.MedianSeconds() / r.ffmpeg.MedianSeconds(), 3) << " | "
      << Fixed(r.engine.MedianCpu(), 2) << " s | " << Fixed(r.ffmpeg.MedianCpu(), 2) << " s | "
      << (r.engine.ssim ? Fixed(*r.engine.ssim, 4) : "?") << " | "
      << (r.ffmpeg.ssim ? Fixed(*r.ffmpeg.ssim, 4) : "?") << " |";
    return o.str();
}

// One conversion's rows of the goal table for time and SSIM.
std::string TimeAndSsimGoals(const ConversionResult& r)
{
    std::ostringstream o;
    o << "| " << r.which->format << ": engine time <= " << Fixed(kMaxTimeRatio, 2)
      << " x ffmpeg's | " << Fixed(r.engine.MedianSeconds() / r.ffmpeg.MedianSeconds(), 3) << " | "
      << YesNo(TimeMet(r)) << " |\n";
    o << "| " << r.which->format << ": SSIM no lower than ffmpeg's | "
      << (r.engine.ssim ? Fixed(*r.engine.ssim, 4) : "?") << " vs "
      << (r.ffmpeg.ssim ? Fixed(*r.ffmpeg.ssim, 4) : "?") << " | " << YesNo(SsimMet(r)) << " |\n";
    return o.str();
}

// The figures of the formats of today (--modern): the conversion table, the goals of time and
// quality, and the command lines, for docs/performance.md.
std::string ModernBlock(const std::vector<ConversionResult>& runs)
{
    std::ostringstream o;
    o << "| Conversion (60 s, 1280x720, 25 fps) | Engine wall | ffmpeg wall | Ratio | "
         "Engine CPU | ffmpeg CPU | Engine SSIM | ffmpeg SSIM |\n";
    o << "|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const ConversionResult& r : runs)
        o << ConversionCells(r) << "\n";
    o << "\n| Goal | Figure | Met |\n|---|---|---|\n";
    for (const ConversionResult& r : runs) {
        o << TimeAndSsimGoals(r);
    }
    o << "\n```\n";
    for (const ConversionResult& r : runs) {
        o << "kestrum-run '" << r.engineLine << "'\n";
        o << ShellLine(r.ffmpeg.command) << "\n";
    }
    o << "```\n";
    return o.str();
}

std::string FiguresBlock(const std::string& machine, const std::string& load,
                         const std::vector<ConversionResult>& runs, const ProbeResult& probes,
                         int runCount, const fs::path& media)
{
    std::ostringstream o;
    o << kBlockBegin << "\n";
    o << "Measured " << Today() << " on " << machine << ". A shared machine: other builds ran "
      << "at the same time (one-minute load average " << load
      << ", this benchmark included), so wall times carry noise. Median of " << runCount
      << " runs each.\n\n";
    o << "| Conversion (60 s, 1280x720, 25 fps) | Engine wall | ffmpeg wall | Ratio | "
         "Engine CPU | ffmpeg CPU | Engine SSIM | ffmpeg SSIM | Engine peak | ffmpeg peak |\n";
    o << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const ConversionResult& r : runs) {
        o << ConversionCells(r) << " " << Fixed(Megabytes(r.engine.PeakKb()), 1) << " MB | "
          << Fixed(Megabytes(r.ffmpeg.PeakKb()), 1) << " MB |\n";
    }
    o << "\n| Probing " << kProbeFiles << " small files | Time | Per file |\n|---|---:|---:|\n";
    o << "| In-process, 301 + 302 | " << Fixed(probes.inProcessSeconds, 3) << " s | "
      << Fixed(probes.inProcessSeconds * 1000 / kProbeFiles, 2) << " ms |\n";
    o << "| `ffprobe -v error -show_format -show_streams` per file | "
      << Fixed(probes.ffprobeSeconds, 2) << " s | "
      << Fixed(probes.ffprobeSeconds * 1000 / kProbeFiles, 1) << " ms |\n";

    const double speedUp = probes.ffprobeSeconds / probes.inProcessSeconds;
    o << "\n| Goal | Figure | Met |\n|---|---|---|\n";
    for (const ConversionResult& r : runs) {
        o << TimeAndSsimGoals(r);
        o << "| " << r.which->format << ": peak memory within " << Fixed(kMaxExtraMemoryMb, 0)
          << " MB of ffmpeg's | "
          << (Megabytes(r.engine.PeakKb()) >= Megabytes(r.ffmpeg.PeakKb()) ? "+" : "")
          << Fixed(Megabytes(r.engine.PeakKb()) - Megabytes(r.ffmpeg.PeakKb()), 1) << " MB | "
          << YesNo(MemoryMet(r)) << " |\n";
    }
    o << "| Probing at least " << Fixed(kMinProbeSpeedUp, 0) << "x faster than ffprobe | "
      << Fixed(speedUp, 0) << "x | " << YesNo(speedUp >= kMinProbeSpeedUp) << " |\n";

    o << "\nThe command lines (`$MEDIA` is the bench-media folder):\n\n```\n";
    for (const ConversionResult& r : runs) {
        o << Replace("kestrum-run '" + r.engineLine + "'", media.string(), "$MEDIA") << "\n";
        o << Replace(ShellLine(r.ffmpeg.command), media.string(), "$MEDIA") << "\n";
    }
    o << "```\n" << kBlockEnd << "\n";
    return o.str();
}

// Replaces the figures block of `doc` (or appends one) and writes the file atomically.
bool UpdateDoc(const fs::path& doc, const std::string& block)
{
    std::string text = fs::exists(doc) ? ReadText(doc) : std::string("# Performance\n");
    const std::size_t begin = text.find(kBlockBegin);
    const std::size_t end = text.find(kBlockEnd);
    if (begin != std::string::npos && end != std::string::npos && end > begin) {
        std::size_t after = end + std::strlen(kBlockEnd);
        if (after < text.size() && text[after] == '\n')
            ++after;
        text.replace(begin, after - begin, block);
    } else {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text += "\n" + block;
    }
    const fs::path partial = doc.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    fs::rename(partial, doc);
    return true;
}

int Main(Launcher& launcher, int argc, char** argv)
{
    int runs = 3;
    bool writeDoc = true;
    bool modernOnly = false;
    bool probeCost = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-doc") {
            writeDoc = false;
        } else if (arg == "--modern") {
            modernOnly = true;  // the formats of today only; the page is left alone
            writeDoc = false;
        } else if (arg == "--probe-cost") {
            probeCost = true;  // what a probe costs only; the page is left alone
            writeDoc = false;
        } else {
            std::fprintf(stderr,
                         "usage: pellumar-engine-bench [--runs N] [--no-doc] [--modern] "
                         "[--probe-cost]\n");
            return 2;
        }
    }

    const std::string loadBefore = LoadAverage();
    const fs::path bin = ProgramFolder();
    const fs::path media = fs::weakly_canonical(bin / ".." / "bench-media");
    fs::create_directories(media);
    const Engine engine((bin / "libKestrum1.so").string());
    if (!engine.Loaded()) {
        std::fprintf(stderr, "cannot load %s\n", (bin / "libKestrum1.so").c_str());
        return 1;
    }
    if (probeCost)
        return RunProbeCost(launcher, engine, media);
    MediaCatalogue catalogue{std::string(kPlainTitle)};
    catalogue.BuildCatalogue({(media / "no-such-store.xml").string(), {}});  // built-in presets

    const fs::path source = media / kSourceName;
    if (!MakeSource(launcher, source))
        return 1;
    WarmUp(source);

    static const ConversionCase kCases[] = {
        {"MP4 with H.264", "MP4", "H.264 Format", "h264.mp4"},
        {"AVI with MPEG-4", "AVI", "Auto", "auto.avi"},
    };
    // The default presets of two formats of today, each against the ffmpeg program with the
    // same settings; run with --modern, their figures are printed, not written to the page.
    static const ConversionCase kModernCases[] = {
        {"MP4 - H.265", "MP4 - H.265", "Standard", "h265.mp4"},
        {"WebM - AV1", "WebM - AV1", "Standard", "av1.webm"},
    };
    std::vector<ConversionResult> results;
    if (modernOnly) {
        for (const ConversionCase& which : kModernCases) {
            auto result =
                RunConversion(launcher, engine, catalogue, which, bin, media, source, runs);
            if (!result)
                return 1;
            results.push_back(std::move(*result));
        }
        std::printf("\n%s", ModernBlock(results).c_str());
        return 0;
    }
    for (const ConversionCase& which : kCases) {
        auto result = RunConversion(launcher, engine, catalogue, which, bin, media, source, runs);
        if (!result)
            return 1;
        results.push_back(std::move(*result));
    }

    const std::vector<std::string> files = MakeProbeFiles(launcher, media);
    if (files.empty())
        return 1;
    const ProbeResult probes = RunProbes(launcher, engine, files, 3);
    if (probes.described != kProbeFiles || probes.ffprobeOk != kProbeFiles) {
        std::fprintf(stderr, "some probe files were not read (engine %d, ffprobe %d of %d)\n",
                     probes.described, probes.ffprobeOk, kProbeFiles);
        return 1;
    }

    const std::string load = loadBefore + " at the start, " + LoadAverage() + " at the end";
    const std::string block =
        FiguresBlock(Machine(launcher, media), load, results, probes, runs, media);
    std::printf("\n%s", block.c_str());
    if (writeDoc) {
        const fs::path doc = fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md";
        if (!UpdateDoc(doc, block)) {
            std::fprintf(stderr, "cannot write %s\n", doc.c_str());
            return 1;
        }
        std::printf("\nwritten to %s\n", doc.c_str());
    }
    return 0;
}

}  // namespace
}  // namespace pellumar

int main(int argc, char** argv)
{
    // First of all, while this process is still small: the process that starts the children.
    pellumar::Launcher launcher;
    if (!launcher.Start()) {
        std::perror("pellumar-engine-bench: fork");
        return 1;
    }
    return pellumar::Main(launcher, argc, argv);
}
