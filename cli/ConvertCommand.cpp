#include "ConvertCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "CatalogueChoice.h"
#include "CliApp.h"
#include "CliOptions.h"
#include "ConsoleObserver.h"
#include "Interrupt.h"
#include "app/ConverterApp.h"
#include "app/InputPaths.h"
#include "engine/ArgumentBuilder.h"
#include "engine/ConversionRun.h"
#include "engine/EngineOptions.h"
#include "engine/ItemOptions.h"

namespace pellumar::cli {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// What is wrong with the request before anything starts; empty when nothing.
std::string CheckRequest(const CliRequest& request)
{
    if (request.listFormats || request.listPresets || request.savePresets)
        return "--list-formats, --list-presets and --save-presets take no files to convert";
    if (!request.format)
        return "--format NAME is needed to convert files (see 'pellumar-cli --list-formats')";
    if (request.outputDir && request.sameAsInput)
        return "--output-dir and --same-as-input exclude each other";
    if (request.overwrite && request.skipExisting)
        return "--overwrite and --skip-existing exclude each other";
    if (request.outputDir && !IsFolder(*request.outputDir))
        return "the output folder '" + *request.outputDir + "' does not exist";
    return {};
}

// The program's own command line for the paths: the subfolder switch, then the paths after
// "--" so that none is read as a switch.
std::vector<std::string> StartupArguments(const CliRequest& request)
{
    std::vector<std::string> arguments;
    if (request.subfolders)
        arguments.push_back("-s");
    arguments.push_back("--");
    arguments.insert(arguments.end(), request.paths.begin(), request.paths.end());
    return arguments;
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string(".") : folder.string();
}

// The media items of the paths in order, with the per-file settings; the rest is passed over.
std::vector<ConversionItem> CollectItems(ConverterApp& app, const CliRequest& request,
                                         const ConversionItem* audio)
{
    const ConvertCommandLineInfo& line = app.CommandLine();
    const std::string filter = request.filter.value_or(app.Settings().defaultFilter);
    std::vector<ConversionItem> items;
    for (const std::string& path : ExpandInputPaths(line.paths, filter, line.includeSubfolders)) {
        ConversionItem item;
        if (!MakeItem(app.Engine(), path, item))
            continue;
        ApplyItemSettings(request.item, audio, item);
        items.push_back(std::move(item));
    }
    return items;
}

// The engine options of a prepared item, from a copy (FillOptions corrects the item).
EngineOptions OptionsOf(const ConversionItem& item)
{
    ConversionItem copy = item;
    EngineOptions options;
    FillOptions(copy, options);
    return options;
}

// The media time the engine converts for the item, the weight of its progress.
std::int64_t ConvertedMs(const ConversionItem& item)
{
    const EngineOptions options = OptionsOf(item);
    if (options.duration > 0)
        return options.duration;
    return std::max<std::int64_t>(0, item.inputInfo.DurationMs() - options.start);
}

int PrintDryRun(const std::vector<ConversionItem*>& items, std::ostream& out, std::ostream& err)
{
    for (ConversionItem* item : items) {
        EngineOptions options;
        if (!FillOptions(*item, options))
            err << "pellumar-cli: " << item->inputPath
                << ": cannot be fully prepared with this preset\n";
        std::string line = BuildArgumentLine(options);
        line.erase(0, line.find_first_not_of(' '));
        out << line << '\n';
    }
    return kExitOk;
}

int Convert(ConversionEngine& engine, std::vector<ConversionItem*>& items,
            const RunSettings& settings, std::ostream& out, std::ostream& err)
{
    ConsoleOptions console;
    console.live = isatty(STDERR_FILENO) == 1;
    console.interactive = console.live && isatty(STDIN_FILENO) == 1;
    console.input = STDIN_FILENO;
    console.terminal = STDERR_FILENO;

    std::vector<std::int64_t> durations;
    for (const ConversionItem* item : items)
        durations.push_back(ConvertedMs(*item));
    ConsoleObserver observer(items, durations, err, console);
    ConversionRun run(engine, items, settings, observer);
    run.Prepare();
    observer.Attach(run);

    InterruptStopsRun interrupt(run);
    const auto begin = std::chrono::steady_clock::now();
    bool started = false;
    {
        InterruptsHeldBack heldBack;
        started = run.Start();
    }
    if (!started) {
        err << "pellumar-cli: cannot start the conversion threads\n";
        return kExitFailed;
    }
    observer.Follow();
    run.Wait();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    const SummaryCounts counts =
        WriteSummary(items, observer.Outcomes(), elapsed.count(), out, err);
    return counts.AllDone() ? kExitOk : kExitFailed;
}

}  // namespace

int RunConvert(const CliRequest& request, std::ostream& out, std::ostream& err)
{
    if (const std::string problem = CheckRequest(request); !problem.empty())
        return UsageError(err, problem);

    ConverterApp app;
    std::string error;
    if (!app.Startup(StartupOptions{StartupArguments(request), request.presetsFile}, error)) {
        err << "pellumar-cli: cannot start the conversion engine"
            << (error.empty() ? std::string() : ": " + error) << "\n";
        return kExitFailed;
    }

    const OutputFormat* format = ChooseFormat(app.Catalogue(), *request.format, error);
    const Preset* preset =
        format != nullptr ? ChoosePreset(*format, request.preset, error) : nullptr;
    if (preset == nullptr)
        return UsageError(err, error);

    std::optional<ConversionItem> audio;
    if (request.item.audioPath) {
        audio.emplace();
        if (!audio->SetReplacementAudio(app.Engine(), *request.item.audioPath))
            return UsageError(err, "the replacement audio '" + *request.item.audioPath +
                                       "' is not a file with audio the engine can read");
    }

    for (const std::string& path : request.paths) {
        if (!Exists(path))
            err << "pellumar-cli: '" << path << "' names no file or folder; passed over\n";
    }
    std::vector<ConversionItem> items = CollectItems(app, request, audio ? &*audio : nullptr);
    if (items.empty()) {
        err << "No media files to convert.\n";
        return kExitFailed;
    }
    std::vector<ConversionItem*> pointers;
    for (ConversionItem& item : items)
        pointers.push_back(&item);

    RunSettings settings;
    settings.outputFolder = request.outputDir.value_or(CurrentFolder());
    settings.sameAsInput = request.sameAsInput;
    settings.overwrite = request.overwrite;
    settings.skipExisting = request.skipExisting;
    settings.preset = preset;
    settings.jobs = request.jobs;

    if (request.dryRun) {
        // Prepare alone: no worker starts, so the observer hears nothing.
        ConsoleObserver quiet(pointers, {}, err, ConsoleOptions{});
        ConversionRun run(app.Engine(), pointers, settings, quiet);
        run.Prepare();
        return PrintDryRun(pointers, out, err);
    }
    return Convert(app.Engine(), pointers, settings, out, err);
}

}  // namespace pellumar::cli
