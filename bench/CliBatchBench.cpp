// pellumar-cli over a batch of small files against a loop of the ffmpeg program over the same
// files: 100 ten-second WAV files to the MP3 preset "Good Quality" (128 kbit/s; rate and
// channels kept). One process converting everything saves the start-up that every ffmpeg call
// pays, and --jobs 2 uses both cores. Then what a file costs beside its encoding: --dry-run
// over the batch against --dry-run over one file (the start-up), and --jobs 2 against the
// encode-bound limit, libmp3lame's own processor time for all the files (EncoderSeconds)
// divided by the cores. Prints the figures and writes them into docs/performance.md between
// the "cli-bench" markers.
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
#include "EncodeBound.h"

namespace fs = std::filesystem;
using pellumar::bench::Fixed;

namespace {

constexpr int kFiles = 100;
constexpr double kGoalJobs2 = 4.0;        // loop time / pellumar-cli --jobs 2 time
constexpr double kGoalJobs1 = 2.0;        // loop time / pellumar-cli --jobs 1 time
constexpr double kGoalDryRunMs = 2.0;     // --dry-run per file beyond start-up
constexpr double kGoalEncodeShare = 0.9;  // encode-bound limit / --jobs 2 wall time
constexpr int kRepeats = 9;               // runs of each --dry-run, and 3 of --jobs 2; medians

using pellumar::bench::TimedRun;

// The median wall time of `runs` runs, with the processor time (user + system) of the median
// run in `cpu`; negative when a run failed.
double Median(const std::vector<std::string>& args, int runs, double* cpu = nullptr)
{
    std::vector<std::pair<double, double>> times;
    for (int i = 0; i < runs; ++i) {
        rusage usage{};
        const auto start = std::chrono::steady_clock::now();
        if (!pellumar::bench::RunQuietly(args, false, &usage))
            return -1;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        times.emplace_back(wall, used);
    }
    std::sort(times.begin(), times.end());
    if (cpu != nullptr)
        *cpu = times[times.size() / 2].second;
    return times[times.size() / 2].first;
}

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

std::string ProgramFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace

int main(int argc, char** argv)
{
    // --costs: only the per-file costs (--dry-run, --jobs 2 against the encoder), printed.
    const std::string option = argc > 1 ? argv[1] : "";
    const bool costsOnly = option == "--costs";
    const bool writeDoc = option.empty();
    const fs::path bin = ProgramFolder();
    const fs::path media = bin.parent_path() / "bench-media" / "batch";
    const fs::path inputs = media / "wav";
    fs::create_directories(inputs);

    // One generated tone, copied to every name: the files are alike, as a batch of recordings.
    const std::vector<fs::path> files =
        pellumar::bench::Copies(inputs, "take", ".wav", kFiles, pellumar::bench::Tone(10));
    if (files.empty()) {
        std::cerr << "cannot make the files in " << inputs << "\n";
        return 1;
    }

    const auto fresh = [&](const std::string& name) {
        return pellumar::bench::Fresh(media / name);
    };

    // The loop: one ffmpeg process per file with the preset's settings.
    const fs::path loopOut = fresh("out-ffmpeg");
    const std::string loop =
        "for f in \"$1\"/*.wav; do b=$(basename \"$f\" .wav); ffmpeg -nostdin -y -v error "
        "-i \"$f\" -c:a libmp3lame -b:a 128k -f mp3 \"$2/$b.mp3\" || exit 1; done";
    const std::string cli = (bin / "pellumar-cli").string();
    const auto runCli = [&](int jobs) {
        const fs::path out = fresh("out-jobs" + std::to_string(jobs));
        return TimedRun({cli, "--format", "MP3", "--preset", "Good Quality", "--output-dir",
                         out.string(), "--overwrite", "--jobs", std::to_string(jobs),
                         inputs.string()});
    };

    // The encoder alone first, with nothing else running in this process.
    const double loadBefore = LoadAverage();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string encodeError;
    const double encoderCpu = pellumar::bench::EncoderSeconds(files, 128000, encodeError);
    if (encoderCpu < 0) {
        std::cerr << "the encoder alone failed: " << encodeError << "\n";
        return 1;
    }

    // Warm the page cache and the libraries once, then time each side.
    runCli(1);
    const double loopTime =
        costsOnly ? 1 : TimedRun({"sh", "-c", loop, "loop", inputs.string(), loopOut.string()});
    const double jobs1 = costsOnly ? 1 : runCli(1);
    const double jobs2 = costsOnly ? 1 : runCli(2);
    if (loopTime < 0 || jobs1 < 0 || jobs2 < 0) {
        std::cerr << "a conversion run failed\n";
        return 1;
    }
    const double ratio1 = loopTime / jobs1;
    const double ratio2 = loopTime / jobs2;

    // What a file costs beyond start-up when nothing is converted: inspecting it and preparing
    // its line.
    const fs::path dryOut = fresh("out-dry");
    const auto dryRun = [&](const fs::path& what, double& cpu) {
        return Median({cli, "--format", "MP3", "--preset", "Good Quality", "--output-dir",
                       dryOut.string(), "--dry-run", what.string()},
                      kRepeats, &cpu);
    };
    double dryOneCpu = 0;
    double dryAllCpu = 0;
    const double dryOne = dryRun(files.front(), dryOneCpu);
    const double dryAll = dryRun(inputs, dryAllCpu);

    // --jobs 2 against the encoder with every core encoding, measured in turn with each run so
    // that a change in what the machine's other tenants do touches both alike.
    std::vector<double> busyRounds;
    std::vector<std::pair<double, double>> jobs2Rounds;
    const fs::path jobs2Out = fresh("out-jobs2");
    for (int round = 0; round < 3; ++round) {
        busyRounds.push_back(pellumar::bench::EncoderSeconds(files, 128000, encodeError, cores));
        double cpu = 0;
        const double wall =
            Median({cli, "--format", "MP3", "--preset", "Good Quality", "--output-dir",
                    jobs2Out.string(), "--overwrite", "--jobs", "2", inputs.string()},
                   1, &cpu);
        jobs2Rounds.emplace_back(wall, cpu);
        if (busyRounds.back() < 0 || wall < 0)
            break;
    }
    std::sort(busyRounds.begin(), busyRounds.end());
    std::sort(jobs2Rounds.begin(), jobs2Rounds.end());
    const double encoderBusyCpu = busyRounds[busyRounds.size() / 2];
    const double jobs2Median = jobs2Rounds[jobs2Rounds.size() / 2].first;
    const double jobs2Cpu = jobs2Rounds[jobs2Rounds.size() / 2].second;
    const double loadAfter = LoadAverage();
    if (dryOne < 0 || dryAll < 0 || busyRounds.front() < 0 || jobs2Rounds.front().first < 0) {
        std::cerr << "a --dry-run or --jobs 2 run failed\n";
        return 1;
    }
    const double perFileMs = (dryAll - dryOne) * 1000.0 / (kFiles - 1);
    const double perFileCpuMs = (dryAllCpu - dryOneCpu) * 1000.0 / (kFiles - 1);
    // The limit counts the encoder's time with every core encoding: that is the least a batch
    // spread over the cores can cost here. The time alone shows what the cores lose to each
    // other.
    const double limit = encoderBusyCpu / cores;
    const double share = limit / jobs2Median;

    std::ostringstream block;
    block << "Measured on " << pellumar::bench::MachineText()
          << " (a shared machine: other work may have run at the same time; one-minute load "
             "average "
          << Fixed(loadBefore, 2) << " at the start, " << Fixed(loadAfter, 2)
          << " at the end).\n\n";
    if (!costsOnly) {
        block << "| " << kFiles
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
              << (ratio2 >= kGoalJobs2 ? "yes" : "**no**") << " |\n\n";
    }
    block << "| `pellumar-cli --format MP3 --dry-run` (median of " << kRepeats
          << ") | Wall time | CPU time |\n"
          << "|---|---:|---:|\n"
          << "| one file (the start-up) | " << Fixed(dryOne * 1000, 1) << " ms | "
          << Fixed(dryOneCpu * 1000, 1) << " ms |\n"
          << "| " << kFiles << " files | " << Fixed(dryAll * 1000, 1) << " ms | "
          << Fixed(dryAllCpu * 1000, 1) << " ms |\n"
          << "| per file beyond start-up | " << Fixed(perFileMs, 2) << " ms | "
          << Fixed(perFileCpuMs, 2) << " ms |\n\n"
          << "| `--jobs 2` against the encode-bound limit | Figure |\n"
          << "|---|---:|\n"
          << "| libmp3lame's own CPU time for the " << kFiles << " files, in-process, one thread | "
          << Fixed(encoderCpu, 2) << " s |\n"
          << "| the same with " << cores << " threads encoding at once (median of 3) | "
          << Fixed(encoderBusyCpu, 2) << " s |\n"
          << "| encode-bound limit (that divided by " << cores << " cores) | " << Fixed(limit, 2)
          << " s |\n"
          << "| `pellumar-cli --jobs 2`, wall time (median of 3, run in turn with the encoder) | "
          << Fixed(jobs2Median, 2) << " s |\n"
          << "| `pellumar-cli --jobs 2`, CPU time (user + system) | " << Fixed(jobs2Cpu, 2)
          << " s |\n"
          << "| the encoder's share of that CPU time | "
          << Fixed(encoderBusyCpu / jobs2Cpu * 100, 1) << " % |\n"
          << "| share of the one-thread limit (" << Fixed(encoderCpu / cores, 2) << " s) reached | "
          << Fixed(encoderCpu / cores / jobs2Median * 100, 1) << " % |\n"
          << "| share of the limit reached | " << Fixed(share * 100, 1) << " % |\n\n"
          << "| Goal | Figure | Met |\n"
          << "|---|---|---|\n"
          << "| `--dry-run`: at most " << Fixed(kGoalDryRunMs, 1)
          << " ms per file beyond start-up | " << Fixed(perFileMs, 2) << " ms | "
          << (perFileMs <= kGoalDryRunMs ? "yes" : "**no**") << " |\n"
          << "| `--jobs 2`: at least " << Fixed(kGoalEncodeShare * 100, 0)
          << " % of the encode-bound limit | " << Fixed(share * 100, 1) << " % | "
          << (share >= kGoalEncodeShare ? "yes" : "**no**") << " |\n";
    std::cout << block.str();
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "cli-bench", block.str()))
        std::cerr << "docs/performance.md has no cli-bench markers; figures not written\n";
    return 0;
}
