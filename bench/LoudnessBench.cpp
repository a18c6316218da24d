// The loudness measuring pass against a conversion of the same file to MP3 at 192 kbit/s, both
// through libKestrum1.so in a child process (kestrum-run): a 120-second stereo 44.1 kHz FLAC
// file of pink noise, a 120-second stereo 440 Hz tone (every sample near the peak, the true
// peak's worst case) and a 60-second 640x360 H.264 clip with AAC sound (the measuring decodes
// the sound only). Runs alternate; each side's median of five counts. Prints the figures and
// writes them into docs/performance.md between the "loudness-bench" markers (not with
// --no-doc).
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace fs = std::filesystem;
using pellumar::bench::Fixed;
using pellumar::bench::TimedRun;

namespace {

constexpr int kRuns = 5;
constexpr double kGoalShare = 0.40;  // measuring time / MP3 192k conversion time

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const bool writeDoc = !(argc > 1 && std::string(argv[1]) == "--no-doc");
    const fs::path self = fs::canonical("/proc/self/exe").parent_path();
    const std::string runner = (self / "kestrum-run").string();
    const fs::path folder = fs::temp_directory_path() / "pellumar-loudness-bench";
    fs::create_directories(folder);
    struct Source {
        const char* name;
        fs::path path;
        std::vector<std::string> make;
    };
    const std::vector<Source> sources = {
        {"120 s pink noise, FLAC",
         folder / "noise.flac",
         {"-f", "lavfi", "-i", "anoisesrc=c=pink:r=44100:a=0.2:d=120", "-ac", "2", "-c:a", "flac"}},
        {"120 s 440 Hz tone, FLAC",
         folder / "tone.flac",
         {"-f", "lavfi", "-i", "sine=f=440:r=44100:d=120", "-ac", "2", "-c:a", "flac"}},
        {"60 s 640x360 H.264 with AAC",
         folder / "film.mp4",
         {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=60", "-f", "lavfi", "-i",
          "anoisesrc=c=pink:r=48000:a=0.2:d=60", "-ac", "2", "-c:v", "libx264", "-preset",
          "veryfast", "-c:a", "aac", "-b:a", "192k"}},
    };
    std::ostringstream block;
    block << "Measured on " << pellumar::bench::MachineText() << ".\n\n"
          << "| Source | Measuring (median of " << kRuns
          << ") | MP3 192 kbit/s | Share | Goal | Met |\n"
          << "|---|---:|---:|---:|---:|---|\n";
    bool allMet = true;
    for (const Source& source : sources) {
        if (!fs::exists(source.path)) {
            std::vector<std::string> make = source.make;
            make.push_back(source.path.string());
            if (!pellumar::bench::RunQuietly(pellumar::bench::Ffmpeg(make))) {
                std::cerr << "ffmpeg could not make " << source.path << "\n";
                return 1;
            }
        }
        const fs::path out = folder / "out.mp3";
        std::vector<double> measuring;
        std::vector<double> converting;
        for (int run = 0; run < kRuns; ++run) {
            measuring.push_back(
                TimedRun({runner, " encoder -i " + Quoted(source.path) + " -measureloudness"}));
            converting.push_back(TimedRun(
                {runner, " encoder -i " + Quoted(source.path) +
                             " -f mp3 -vn -acodec libmp3lame -ab 192000 -y " + Quoted(out)}));
        }
        if (*std::min_element(measuring.begin(), measuring.end()) < 0 ||
            *std::min_element(converting.begin(), converting.end()) < 0) {
            std::cerr << "a run of kestrum-run failed on " << source.path << "\n";
            return 1;
        }
        const double measure = Median(measuring);
        const double convert = Median(converting);
        const double share = measure / convert;
        allMet = allMet && share <= kGoalShare;
        block << "| " << source.name << " | " << Fixed(measure, 3) << " s | " << Fixed(convert, 3)
              << " s | " << Fixed(share * 100, 1) << " % | " << Fixed(kGoalShare * 100, 0)
              << " % | " << (share <= kGoalShare ? "yes" : "**no**") << " |\n";
    }
    std::cout << block.str();
    if (writeDoc &&
        !pellumar::bench::UpdateDocBlock(fs::path(PELLUMAR_SOURCE_DIR) / "docs" / "performance.md",
                                         "loudness-bench", block.str()))
        std::cerr << "docs/performance.md has no loudness-bench markers; figures not written\n";
    return allMet ? 0 : 2;
}
