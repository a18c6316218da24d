// The cost of one process per item: the batch of bench-cli (100 ten-second WAV files to the MP3
// preset "Good Quality") converted by `pellumar-cli --jobs 2` in one process, against the same
// batch made into a plan and run by GNU parallel with two slots, one `pellumar-cli --run-plan
// --item N` per file, as a cluster's tasks run it. Prints the figures and writes them into
// docs/performance.md between the "plan-bench" markers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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
constexpr int kRounds = 2;  // each side is timed this often; the best time counts

using pellumar::bench::TimedRun;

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

    // The files of bench-cli: one generated tone copied to every name.
    if (pellumar::bench::Copies(inputs, "take", ".wav", kFiles, pellumar::bench::Tone(10))
            .empty()) {
        std::cerr << "cannot make the files in " << inputs << "\n";
        return 1;
    }

    const auto fresh = [&](const std::string& name) {
        return pellumar::bench::Fresh(media / name);
    };
    const std::string cli = (bin / "pellumar-cli").string();
    const std::vector<std::string> convert = {"--format", "MP3", "--preset", "Good Quality",
                                              "--overwrite"};

    const auto runJobs = [&] {
        const fs::path out = fresh("out-jobs2");
        std::vector<std::string> args = {cli};
        args.insert(args.end(), convert.begin(), convert.end());
        args.insert(args.end(), {"--output-dir", out.string(), "--jobs", "2", inputs.string()});
        return TimedRun(args);
    };
    const fs::path plan = media / "batch.plan";
    double planTime = -1;
    const auto runPlan = [&] {
        const fs::path out = fresh("out-plan");
        fs::remove_all(plan.string() + ".items");
        std::vector<std::string> args = {cli, "--plan", plan.string()};
        args.insert(args.end(), convert.begin(), convert.end());
        args.insert(args.end(), {"--output-dir", out.string(), inputs.string()});
        const double made = TimedRun(args);
        if (made < 0)
            return -1.0;
        planTime = planTime < 0 ? made : std::min(planTime, made);
        std::vector<std::string> parallel = {"parallel", "-j",         "2",           "--will-cite",
                                             cli,        "--run-plan", plan.string(), "--item",
                                             "{}",       ":::"};
        for (int i = 0; i < kFiles; ++i)
            parallel.push_back(std::to_string(i));
        return TimedRun(parallel);
    };

    // Warm the page cache and the libraries once, then take the best of each side.
    runJobs();
    double jobs = -1;
    double perItem = -1;
    for (int round = 0; round < kRounds; ++round) {
        const double a = runJobs();
        const double b = runPlan();
        if (a < 0 || b < 0) {
            std::cerr << "a run failed (is GNU parallel installed? scripts/install-deps)\n";
            return 1;
        }
        jobs = jobs < 0 ? a : std::min(jobs, a);
        perItem = perItem < 0 ? b : std::min(perItem, b);
    }
    const double ratio = perItem / jobs;
    const double ratioWithPlan = (planTime + perItem) / jobs;
    const double costMs = (perItem - jobs) * 2 / kFiles * 1000;  // per item, two slots

    std::ostringstream block;
    block << "Measured on " << std::thread::hardware_concurrency()
          << " cores (a shared machine: other work may have run at the same time); best of "
          << kRounds << " runs each.\n\n"
          << "| " << kFiles
          << " ten-second WAV files to MP3 \"Good Quality\" | Wall time | Against `--jobs 2` |\n"
          << "|---|---:|---:|\n"
          << "| `pellumar-cli --format MP3 --jobs 2` (one process) | " << Fixed(jobs, 2)
          << " s | 1.00x |\n"
          << "| `parallel -j 2 pellumar-cli --run-plan P --item {}` (a process per item) | "
          << Fixed(perItem, 2) << " s | " << Fixed(ratio, 2) << "x |\n"
          << "| the same with `pellumar-cli --plan` before it | " << Fixed(planTime + perItem, 2)
          << " s | " << Fixed(ratioWithPlan, 2) << "x |\n\n"
          << "Making the plan took " << Fixed(planTime, 2) << " s; a process per item costs about "
          << Fixed(costMs, 0) << " ms of a slot per item beyond the conversion.\n";
    std::cout << block.str();
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "plan-bench", block.str()))
        std::cerr << "docs/performance.md has no plan-bench markers; figures not written\n";
    return 0;
}
