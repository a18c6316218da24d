// pellumar-cli's peak memory over a batch of tiny files with --jobs 2: the maximum resident
// set (ru_maxrss from wait4) of one run over 100, 1,000 and 10,000 WAV files of 0.1 s each,
// converted to WAV. What the program keeps per file for the whole batch shows as a peak that
// grows with the batch. Goal: the peak at 10,000 files less than 2 times the peak at 100.
// Prints the figures and writes them into docs/performance.md between the "load-cli" markers.
//
// This process stays small (no library beyond the C++ runtime is loaded, no file list is
// held), since a child's peak begins with the memory of the process it was forked from.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LoadFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoalRatio = 2.0;  // peak at 10,000 files / peak at 100

struct Measured {
    int files = 0;
    double peakMb = -1;  // 10^6 bytes; negative when the run failed
    double seconds = 0;
};

// Runs `args` with its output thrown away; the child's peak resident set and wall time.
Measured Run(const std::vector<std::string>& args, int files)
{
    Measured measured;
    measured.files = files;
    const auto start = std::chrono::steady_clock::now();
    rusage usage{};
    if (!pellumar::bench::RunQuietly(args, false, &usage))
        return measured;
    measured.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.peakMb = static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
    return measured;
}

}  // namespace

int main(int argc, char** argv)
{
    bool writeDoc = true;
    std::vector<int> counts = {100, 1000, 10000};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-doc") == 0)
            writeDoc = false;
    }

    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path work = bin.parent_path() / "bench-media" / "load-cli";
    fs::remove_all(work);
    fs::create_directories(work / "config");
    fs::create_directories(work / "data");
    // Settings and presets of this run only.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);

    std::vector<Measured> results;
    for (const int count : counts) {
        const pellumar::bench::TinyWavFolder inputs(work / "in", count);
        if (!inputs.Ok()) {
            std::cerr << "cannot make the input files in " << inputs.Folder() << "\n";
            return 1;
        }
        const fs::path out = work / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        const Measured measured =
            Run({(bin / "pellumar-cli").string(), "--format", "WAV", "--output-dir", out.string(),
                 "--overwrite", "--jobs", "2", inputs.Folder().string()},
                count);
        fs::remove_all(out);
        if (measured.peakMb < 0) {
            std::cerr << "pellumar-cli failed on " << count << " files\n";
            return 1;
        }
        std::cout << count << " files: peak " << pellumar::bench::Fixed(measured.peakMb, 1)
                  << " MB, " << pellumar::bench::Fixed(measured.seconds, 1) << " s" << std::endl;
        results.push_back(measured);
    }
    fs::remove_all(work);

    const double ratio = results.back().peakMb / results.front().peakMb;
    std::ostringstream block;
    block << "Measured on " << pellumar::bench::MachineText()
          << " (a shared machine: other work may have run at the same time). "
             "`pellumar-cli --format WAV --jobs 2 --overwrite --output-dir OUT FOLDER`, "
             "WAV files of 0.1 s (8 kHz mono); peak resident set from `wait4`.\n\n"
          << "| Files | Peak resident set | Wall time |\n"
          << "|---:|---:|---:|\n";
    for (const Measured& measured : results)
        block << "| " << measured.files << " | " << pellumar::bench::Fixed(measured.peakMb, 1)
              << " MB | " << pellumar::bench::Fixed(measured.seconds, 1) << " s |\n";
    block << "\n| Goal | Figure | Met |\n|---|---|---|\n"
          << "| peak at " << results.back().files << " files less than "
          << pellumar::bench::Fixed(kGoalRatio, 0) << " x the peak at " << results.front().files
          << " | " << pellumar::bench::Fixed(ratio, 2) << " x | "
          << (ratio < kGoalRatio ? "yes" : "**no**") << " |\n";
    std::cout << "\n" << block.str();
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "load-cli", block.str()))
        std::cerr << "docs/performance.md has no load-cli markers; figures not written\n";
    return 0;
}
