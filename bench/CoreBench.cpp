// Throughput of the core pieces that run over many files or at every start-up.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ArgumentLine.h"
#include "core/engine/EngineOptions.h"
#include "core/input/FileFilter.h"
#include "core/input/ScanFolder.h"

namespace pellumar {
namespace {

void BM_FilterTypicalList(benchmark::State& state)
{
    const CFileFilter filter("*.avi;*.mpg;*.mp4;*.mkv;*.mov;*.wmv;*.flv;*.[am]p3", "");
    const std::string path = "/home/user/Videos/Holidays 2026/Day 03/clip_0042.MOV";
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Rejects(path));
}
BENCHMARK(BM_FilterTypicalList);

// A folder tree of state.range(0) files in 20 folders, scanned with a filter.
void BM_ScanFolderTree(benchmark::State& state)
{
    QTemporaryDir dir;
    const int files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        const QString folder = dir.path() + QString("/d%1").arg(i % 20);
        QDir().mkpath(folder);
        QFile file(folder + QString("/f%1.%2").arg(i).arg(i % 2 ? "avi" : "txt"));
        file.open(QIODevice::WriteOnly);
    }
    const std::string root = dir.path().toStdString();
    for (auto _ : state) {
        const int added =
            ScanFolder(root, "*.avi;*.mp4", true, [](const std::string&) { return 1; });
        benchmark::DoNotOptimize(added);
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_ScanFolderTree)->Arg(2000)->Unit(benchmark::kMillisecond);

// Start-up and exit cost of the catalogue: build, read the store, write it back (after a
// change: an unchanged catalogue is not written).
void BM_CatalogueWithStore(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/Presets.xml";
    {
        MediaCatalogue seed{"Korvane Drennick"};
        seed.BuildCatalogue({path, {}});
        seed.SavePresets();
    }
    for (auto _ : state) {
        MediaCatalogue catalogue{"Korvane Drennick"};
        catalogue.BuildCatalogue({path, {}});
        Preset& first = *catalogue.FindFormat("MP3")->Presets().front();
        first.SetFavorite(!first.IsFavorite());
        catalogue.SavePresets();
    }
}
BENCHMARK(BM_CatalogueWithStore)->Unit(benchmark::kMillisecond);

void BM_ArgumentLineRoundTrip(benchmark::State& state)
{
    EngineOptions options;
    options.inputPath = "/home/user/Videos/My \"best\" clip.avi";
    options.outputPath = "/home/user/Out/My clip.mp4";
    options.title = "A title with blanks";
    options.containerFormat = "mp4";
    options.videoCodec = "mpeg4";
    options.width = 640;
    options.height = 480;
    options.audioCodec = "libfaac";
    for (auto _ : state) {
        const std::string line = BuildArgumentLine(options);
        benchmark::DoNotOptimize(SplitArgumentLine(line));
    }
}
BENCHMARK(BM_ArgumentLineRoundTrip);

}  // namespace
}  // namespace pellumar
