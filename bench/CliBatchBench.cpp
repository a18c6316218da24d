// pellumar-cli over a batch of small files against a loop of the ffmpeg program over the same
// files: 100 ten-second WAV files to the MP3 preset "Good Quality" (128 kbit/s; rate and
// channels kept). One process converting everything saves the start-up that every ffmpeg call
// pays, and --jobs 2 uses both cores. Prints the figures and writes them into
// docs/performance.md between the "cli-bench" markers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using pellumar::bench::Fixed;

namespace {

constexpr int kFiles = 100;
constexpr double kGoalJobs2 = 4.0;  // loop time / pellumar-cli --jobs 2 time
constexpr double kGoalJobs1 = 2.0;  // loop time / pellumar-cli --jobs 1 time

// Runs a program with its output thrown away; its wall time in seconds, or a negative number
// when it failed.
double Run(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (!pellumar::bench::RunQuietly(args))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ProgramFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool writeDoc = !(argc > 1 && std::string(argv[1]) == "--no-doc");
    const fs::path bin = ProgramFolder();
    const fs::path media = bin.parent_path() / "bench-media" / "batch";
    const fs::path inputs = media / "wav";
    fs::create_directories(inputs);

    // One generated tone, copied to every name: the files are alike, as a batch of recordings.
    const fs::path first = inputs / "take-000.wav";
    if (!fs::exists(first) &&
        Run({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=10", "-ac", "2", first.string()}) < 0) {
        std::cerr << "cannot make " << first << "\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "take-%03d.wav", i);
        const fs::path path = inputs / name;
        if (!fs::exists(path))
            fs::copy_file(first, path);
        files.push_back(path);
    }

    const auto fresh = [&](const std::string& name) {
        const fs::path out = media / name;
        fs::remove_all(out);
        fs::create_directories(out);
        return out;
    };

    // The loop: one ffmpeg process per file with the preset's settings.
    const fs::path loopOut = fresh("out-ffmpeg");
    const std::string loop =
        "for f in \"$1\"/*.wav; do b=$(basename \"$f\" .wav); ffmpeg -nostdin -y -v error "
        "-i \"$f\" -c:a libmp3lame -b:a 128k -f mp3 \"$2/$b.mp3\" || exit 1; done";
    const std::string cli = (bin / "pellumar-cli").string();
    const auto runCli = [&](int jobs) {
        const fs::path out = fresh("out-jobs" + std::to_string(jobs));
        return Run({cli, "--format", "MP3", "--preset", "Good Quality", "--output-dir",
                    out.string(), "--overwrite", "--jobs", std::to_string(jobs), inputs.string()});
    };

    // Warm the page cache and the libraries once, then time each side.
    runCli(1);
    const double loopTime = Run({"sh", "-c", loop, "loop", inputs.string(), loopOut.string()});
    const double jobs1 = runCli(1);
    const double jobs2 = runCli(2);
    if (loopTime < 0 || jobs1 < 0 || jobs2 < 0) {
        std::cerr << "a run failed\n";
        return 1;
    }
    const double ratio1 = loopTime / jobs1;
    const double ratio2 = loopTime / jobs2;

    std::ostringstream block;
    block << "Measured on " << std::thread::hardware_concurrency()
          << " cores (a shared machine: other work may have run at the same time).\n\n"
          << "| " << kFiles
          << " ten-second WAV files to MP3 \"Good Quality\" | Wall time | "
             "Faster than the loop | Goal | Met |\n"
          << "|---|---:|---:|---:|---|\n"
          << "| shell loop of `ffmpeg -i f -c:a libmp3lame -b:a 128k f.mp3` | "
          << Fixed(loopTime, 2) << " s | 1.00x | | |\n"
          << "| `pellumar-cli --format MP3 --jobs 1` | " << Fixed(jobs1, 2) << " s | "
          << Fixed(ratio1, 2) << "x | " << Fixed(kGoalJobs1, 1) << "x | "
          << (ratio1 >= kGoalJobs1 ? "yes" : "**no**") << " |\n"
          << "| `pellumar-cli --format MP3 --jobs 2` | " << Fixed(jobs2, 2) << " s | "
          << Fixed(ratio2, 2) << "x | " << Fixed(kGoalJobs2, 1) << "x | "
          << (ratio2 >= kGoalJobs2 ? "yes" : "**no**") << " |\n";
    std::cout << block.str();
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "cli-bench", block.str()))
        std::cerr << "docs/performance.md has no cli-bench markers; figures not written\n";
    return 0;
}
