// Fitting a whole clip into a size (the engine line's "-fitsize BYTES") against the ffmpeg
// program's own two passes with the same encoder, speed and bit rate. Clips are made by the
// ffmpeg program from lavfi sources: a talking head (a still picture with a small moving part),
// fast motion (a Mandelbrot zoom) and static slides (a picture that changes every five seconds),
// each with sound. Every clip is converted into a table of formats through libKestrum1.so in a
// child process (kestrum-run); the engine's own status text says the video bit rate it used,
// and the ffmpeg program then runs its two passes at that rate (one pass for SVT-AV1, which
// the engine converts in one pass and its corrections). Both outputs' SSIM against the source
// comes from the ffmpeg program's ssim filter.
//
// For each row: the size asked, the bytes on disk and their share (goal: at most 100 % and at
// least 95 %), the engine's wall time, the ffmpeg passes' wall time and their ratio (goal: at
// most 1.05), and both SSIMs (goal: the engine's no more than 0.002 below the ffmpeg
// program's). Prints the table and writes it into docs/performance.md between the
// "fit-size-bench" markers (not with --no-doc). The default table is the affordable one;
// --full runs every clip at 10 s and 5 min, 720p and 1080p.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using pellumar::bench::Fixed;

namespace {

constexpr double kLeastShare = 0.95;
constexpr double kGoalRatio = 1.05;
constexpr double kSsimSlack = 0.002;
constexpr int kFrameRate = 25;
constexpr int kAudioBitRate = 128000;

enum class Content { TalkingHead, FastMotion, Slides };

struct Clip {
    Content content;
    int width;
    int height;
    int seconds;
};

struct Format {
    const char* label;
    const char* extension;
    const char* muxer;
    const char* videoCodec;
    const char* audioCodec;
    int speed;       // the engine's "-speed" (0: the encoder's default)
    bool twoPasses;  // the engine runs the encoder's two passes
};

// The encoders' speeds are the ones that keep a run affordable; the ffmpeg program is given
// the same (SpeedOptions).
const std::vector<Format> kFormats = {
    {"MP4 H.264", "mp4", "mp4", "libx264", "aac", 0, true},
    {"MKV H.265", "mkv", "matroska", "libx265", "aac", 3, true},
    {"WebM VP9", "webm", "webm", "libvpx-vp9", "libopus", 4, true},
    {"MP4 SVT-AV1", "mp4", "mp4", "libsvtav1", "aac", 8, false},
};

const char* ContentName(Content content)
{
    switch (content) {
        case Content::TalkingHead:
            return "talking head";
        case Content::FastMotion:
            return "fast motion";
        case Content::Slides:
            return "static slides";
    }
    return "";
}

// The whole file's average bit rate asked of each kind of content, in bits per pixel of a
// frame: a size a viewer would choose for it, not one that any encoder fills with ease.
double BitsPerPixel(Content content)
{
    switch (content) {
        case Content::TalkingHead:
            return 0.035;
        case Content::FastMotion:
            return 0.12;
        case Content::Slides:
            return 0.003;
    }
    return 0.05;
}

std::string ClipLabel(const Clip& clip)
{
    const std::string length = clip.seconds >= 60 && clip.seconds % 60 == 0
                                   ? std::to_string(clip.seconds / 60) + " min"
                                   : std::to_string(clip.seconds) + " s";
    return std::string(ContentName(clip.content)) + ", " + length + ", " +
           std::to_string(clip.height) + "p";
}

std::int64_t AskedBytes(const Clip& clip)
{
    const double rate =
        BitsPerPixel(clip.content) * clip.width * clip.height * kFrameRate + kAudioBitRate;
    return static_cast<std::int64_t>(rate * clip.seconds / 8.0);
}

// The ffmpeg arguments that make `clip` (the output path to add): H.264 at a high quality, so
// that the source is cheap to decode and close to the lavfi picture.
std::vector<std::string> MakeClip(const Clip& clip)
{
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    const std::string length = std::to_string(clip.seconds);
    const std::string rate = std::to_string(kFrameRate);
    std::string picture;
    switch (clip.content) {
        case Content::TalkingHead:
            // A still test card with a small moving picture over it, where a face would be.
            picture = "smptehdbars=s=" + size + ":r=" + rate + ":d=" + length +
                      "[back];testsrc2=s=" + std::to_string(clip.width / 4) + "x" +
                      std::to_string(clip.height / 3) + ":r=" + rate + ":d=" + length +
                      "[face];[back][face]overlay=x=W*3/8:y=H/3:shortest=1";
            break;
        case Content::FastMotion:
            picture = "mandelbrot=s=" + size + ":r=" + rate;
            break;
        case Content::Slides:
            // A new picture every five seconds, each held still until the next.
            picture = "testsrc2=s=" + size + ":r=1/5,fps=" + rate;
            break;
    }
    return pellumar::bench::Ffmpeg(
        {"-f",       "lavfi",    "-i",   picture,
         "-f",       "lavfi",    "-i",   "anoisesrc=c=pink:r=48000:a=0.1:d=" + length,
         "-t",       length,     "-ac",  "2",
         "-pix_fmt", "yuv420p",  "-c:v", "libx264",
         "-preset",  "veryfast", "-crf", "12",
         "-c:a",     "aac",      "-b:a", "192k"});
}

// Runs `args` with its standard output thrown away and its standard error written into
// `errors`; the wall time in seconds, or a negative number when the program failed.
double TimedCapture(const std::vector<std::string>& args, const fs::path& errors)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen(errors.c_str(), "w", stderr) == nullptr)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    const bool ok =
        pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? seconds : -1;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The video bit rate (bit/s) of the engine's last attempt, from its status texts "Converting
// at N kbit/s of video …" and "Converting once more at N kbit/s of video."; 0 when none
// was said. `attempts` receives how many there were.
std::int64_t EngineRate(const std::string& errors, int& attempts)
{
    const std::string unit = " kbit/s of video";
    std::int64_t rate = 0;
    attempts = 0;
    for (std::size_t at = errors.find(unit); at != std::string::npos;
         at = errors.find(unit, at + 1)) {
        const std::size_t space = errors.rfind(' ', at - 1);
        if (space == std::string::npos)
            continue;
        rate = std::atoll(errors.c_str() + space + 1) * 1000;
        ++attempts;
    }
    return rate;
}

// The ffmpeg options that match the engine's speed and settings for `format`'s encoder.
std::vector<std::string> SpeedOptions(const Format& format)
{
    static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                           "medium",    "slow",      "slower",   "veryslow"};
    const std::string codec = format.videoCodec;
    if (codec == "libx264")
        return format.speed > 0 ? std::vector<std::string>{"-preset", kPresets[format.speed - 1]}
                                : std::vector<std::string>{};
    if (codec == "libx265")
        return {"-preset", kPresets[(format.speed > 0 ? format.speed : 6) - 1]};
    if (codec == "libsvtav1")
        return format.speed > 0 ? std::vector<std::string>{"-preset", std::to_string(format.speed)}
                                : std::vector<std::string>{};
    std::vector<std::string> options = {"-deadline", "good", "-row-mt", "1"};
    if (format.speed > 0) {
        options.push_back("-cpu-used");
        options.push_back(std::to_string(format.speed));
    }
    return options;
}

// The ffmpeg program's pass `pass` (1 or 2; 0 for a single pass) of `source` into `output`.
std::vector<std::string> FfmpegPass(const Format& format, const fs::path& source,
                                    const fs::path& output, const fs::path& stats,
                                    std::int64_t rate, int pass)
{
    std::vector<std::string> args = {"-i",   source.string(),     "-c:v", format.videoCodec,
                                     "-b:v", std::to_string(rate)};
    for (const std::string& option : SpeedOptions(format))
        args.push_back(option);
    const std::string codec = format.videoCodec;
    if (codec == "libx265") {
        // x265 keeps its statistics through its own parameters.
        std::string params = "log-level=error";
        if (pass > 0)
            params += ":pass=" + std::to_string(pass) + ":stats=" + stats.string();
        args.insert(args.end(), {"-x265-params", params});
    } else if (pass > 0) {
        args.insert(args.end(), {"-pass", std::to_string(pass), "-passlogfile", stats.string()});
    }
    if (pass == 1) {
        args.insert(args.end(), {"-an", "-f", "null", "-"});
    } else {
        args.insert(args.end(), {"-c:a", format.audioCodec, "-b:a", std::to_string(kAudioBitRate),
                                 "-f", format.muxer, output.string()});
    }
    return pellumar::bench::Ffmpeg(args);
}

// The mean SSIM (all planes) of `output` against `source`, or a negative number.
double Ssim(const fs::path& output, const fs::path& source, const fs::path& errors)
{
    const std::vector<std::string> args = {
        "ffmpeg",        "-nostdin", "-nostats",       "-v", "info", "-i", output.string(), "-i",
        source.string(), "-lavfi",   "[0:v][1:v]ssim", "-f", "null", "-"};
    if (TimedCapture(args, errors) < 0)
        return -1;
    const std::string text = ReadText(errors);
    const std::size_t at = text.rfind(" All:");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 5);
}

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

std::string Megabytes(std::int64_t bytes)
{
    return Fixed(static_cast<double>(bytes) / 1e6, 3) + " MB";
}

std::vector<Clip> Clips(bool full)
{
    if (!full) {
        return {
            {Content::TalkingHead, 1280, 720, 10}, {Content::TalkingHead, 1920, 1080, 10},
            {Content::FastMotion, 1280, 720, 10},  {Content::FastMotion, 1920, 1080, 10},
            {Content::Slides, 1920, 1080, 10},     {Content::TalkingHead, 1280, 720, 60},
        };
    }
    std::vector<Clip> clips;
    for (Content content : {Content::TalkingHead, Content::FastMotion, Content::Slides}) {
        for (int seconds : {10, 300}) {
            clips.push_back({content, 1280, 720, seconds});
            clips.push_back({content, 1920, 1080, seconds});
        }
    }
    return clips;
}

}  // namespace

int main(int argc, char** argv)
{
    bool writeDoc = true;
    bool full = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-doc") {
            writeDoc = false;
        } else if (arg == "--full") {
            full = true;
        } else {
            std::cerr << "usage: pellumar-fit-size-bench [--full] [--no-doc]\n";
            return 1;
        }
    }
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string runner = (self / "kestrum-run").string();
    const fs::path folder = fs::temp_directory_path() / "pellumar-fit-size-bench";
    fs::create_directories(folder);
    const fs::path work = pellumar::bench::Fresh(folder / "out");
    const fs::path errors = work / "errors.txt";

    std::ostringstream block;
    block << "Measured on " << pellumar::bench::MachineText() << ", one run of each"
          << (full ? "" : " (the short table: 10 s and 60 s clips, 720p and 1080p)") << ".\n\n"
          << "| Clip | Format | Asked | On disk | Share | Engine | Video rate | ffmpeg | ffmpeg on "
             "disk | Ratio"
          << " | SSIM engine | SSIM ffmpeg | Met |\n"
          << "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    bool allMet = true;
    for (const Clip& clip : Clips(full)) {
        const fs::path source =
            folder / (std::string(ContentName(clip.content)).substr(0, 4) + "-" +
                      std::to_string(clip.height) + "p-" + std::to_string(clip.seconds) + "s.mp4");
        if (!fs::exists(source)) {
            std::vector<std::string> make = MakeClip(clip);
            make.push_back(source.string());
            if (!pellumar::bench::RunQuietly(make, true)) {
                std::cerr << "ffmpeg could not make " << source << "\n";
                return 1;
            }
        }
        const std::int64_t asked = AskedBytes(clip);
        for (const Format& format : kFormats) {
            const fs::path engineOut = work / (std::string("engine.") + format.extension);
            const fs::path ffmpegOut = work / (std::string("ffmpeg.") + format.extension);
            std::string line = " encoder -i " + Quoted(source) + " -f " + format.muxer +
                               " -vcodec " + format.videoCodec + " -acodec " + format.audioCodec +
                               " -ab " + std::to_string(kAudioBitRate);
            if (format.speed > 0)
                line += " -speed " + std::to_string(format.speed);
            line += " -fitsize " + std::to_string(asked) + " -y " + Quoted(engineOut);
            const std::string row = "| " + ClipLabel(clip) + " | " + format.label + " | ";
            std::cerr << ClipLabel(clip) << ", " << format.label << " ...\n";
            const double engineTime = TimedCapture({runner, line}, errors);
            const std::string said = ReadText(errors);
            if (engineTime < 0) {
                // A format the engine refuses is a row of its own, not the end of the run.
                const std::size_t message = said.find("kestrum-run: ");
                std::string why = message == std::string::npos ? said : said.substr(message + 13);
                why = why.substr(0, why.find('\n'));
                std::cerr << "  the engine failed: " << why << "\n";
                block << row << Megabytes(asked) << " | the engine failed: " << why
                      << " | | | | | | | | | **no** |\n";
                allMet = false;
                continue;
            }
            int attempts = 0;
            const std::int64_t rate = EngineRate(said, attempts);
            if (rate <= 0) {
                std::cerr << "the engine said no video bit rate for " << source << "\n";
                return 1;
            }
            const std::int64_t onDisk = static_cast<std::int64_t>(fs::file_size(engineOut));
            const fs::path stats = work / "passes";
            double ffmpegTime = 0;
            bool ffmpegOk = true;
            for (int pass = format.twoPasses ? 1 : 0; pass <= (format.twoPasses ? 2 : 0); ++pass) {
                const double t =
                    TimedCapture(FfmpegPass(format, source, ffmpegOut, stats, rate, pass), errors);
                ffmpegOk = ffmpegOk && t >= 0;
                ffmpegTime += t;
            }
            if (!ffmpegOk) {
                std::cerr << "ffmpeg failed on " << source << " (" << format.label << "):\n"
                          << ReadText(errors);
                return 1;
            }
            const std::int64_t ffmpegBytes = static_cast<std::int64_t>(fs::file_size(ffmpegOut));
            const double engineSsim = Ssim(engineOut, source, errors);
            const double ffmpegSsim = Ssim(ffmpegOut, source, errors);
            const double share = static_cast<double>(onDisk) / static_cast<double>(asked);
            const double ratio = engineTime / ffmpegTime;
            const bool met = share <= 1.0 && share >= kLeastShare && ratio <= kGoalRatio &&
                             engineSsim >= ffmpegSsim - kSsimSlack;
            allMet = allMet && met;
            block << row << Megabytes(asked) << " | " << Megabytes(onDisk) << " | "
                  << Fixed(share * 100, 1) << " % | " << Fixed(engineTime, 2) << " s (" << attempts
                  << (attempts == 1 ? " attempt" : " attempts") << ") | " << rate / 1000
                  << " kbit/s | " << Fixed(ffmpegTime, 2) << " s ("
                  << (format.twoPasses ? "2 passes" : "1 pass") << ") | " << Megabytes(ffmpegBytes)
                  << " | " << Fixed(ratio, 3) << " | " << Fixed(engineSsim, 4) << " | "
                  << Fixed(ffmpegSsim, 4) << " | " << (met ? "yes" : "**no**") << " |\n";
        }
    }
    block << "\nGoals: the share at most 100 % and at least " << Fixed(kLeastShare * 100, 0)
          << " %; the time ratio at most " << Fixed(kGoalRatio, 2)
          << "; the engine's SSIM no more than " << Fixed(kSsimSlack, 3)
          << " below the ffmpeg program's.\n";
    std::cout << block.str();
    fs::remove_all(work);
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "fit-size-bench", block.str()))
        std::cerr << "docs/performance.md has no fit-size-bench markers; figures not written\n";
    return allMet ? 0 : 2;
}
