#include "ConvertCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "AutoCrop.h"
#include "CatalogueChoice.h"
#include "CliApp.h"
#include "CliOptions.h"
#include "ConsoleObserver.h"
#include "base/EngineLine.h"
#include "base/Interrupt.h"
#include "core/app/ConverterApp.h"
#include "core/base/SharedIndexes.h"
#include "core/base/ValueText.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/FitSizeChoice.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/JobCount.h"
#include "core/input/InputPaths.h"
#include "core/shell/FileIo.h"
#include "plan/PlanCommand.h"

namespace pellumar::cli {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What is wrong with the request before anything starts; empty when nothing.
std::string CheckRequest(const CliRequest& request)
{
    if (request.listFormats || request.listPresets || request.savePresets ||
        request.exportPresets || request.importPresets)
        return "--list-formats, --list-presets, --save-presets, --export-presets and "
               "--import-presets take no files to convert";
    if (!request.format)
        return "--format NAME is needed to convert files (see 'pellumar-cli --list-formats')";
    if (request.outputDir && request.sameAsInput)
        return "--output-dir and --same-as-input exclude each other";
    if (request.overwrite && request.skipExisting)
        return "--overwrite and --skip-existing exclude each other";
    if (request.plan && request.dryRun)
        return "--plan and --dry-run exclude each other";
    if (request.loudnessAlbum && request.loudness == 0)
        return "--loudness-album needs --loudness";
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

std::string Absolute(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// The request with its paths, output folder and replacement audio made absolute (each as
// given when the system cannot tell the current folder).
CliRequest WithAbsolutePaths(const CliRequest& request)
{
    CliRequest copy = request;
    for (std::string& path : copy.paths)
        path = Absolute(path);
    if (copy.outputDir)
        copy.outputDir = Absolute(*copy.outputDir);
    if (copy.item.audioPath)
        copy.item.audioPath = Absolute(*copy.item.audioPath);
    return copy;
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
    std::vector<std::string> roots;
    const std::vector<std::string> paths =
        ExpandInputPaths(line.paths, filter, line.includeSubfolders, nullptr, &roots);
    // Every file inspected on all cores at once, each into its own slot; the files the engine
    // does not take are then closed up in place, so no item is ever held twice.
    std::vector<ConversionItem> items(paths.size());
    std::vector<char> taken(paths.size(), 0);
    ForEachIndexShared(paths.size(), static_cast<unsigned>(ProcessorCount()), [&](std::size_t i) {
        taken[i] = MakeItem(app.Engine(), paths[i], items[i]);
        if (taken[i])
            items[i].scanRoot = roots[i];
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!taken[i])
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ApplyItemSettings(request.item, audio, items[kept++]);
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    return items;
}

// An item whose range begins at or after the end of its file. The window corrects such a range
// to the whole file, a rule made for a range typed against one known file; a range given for a
// whole batch does not fit such a file, so the command line skips it. A file of unknown length
// keeps the window's rule.
bool RangeBeyondEnd(const ConversionItem& item)
{
    const std::int32_t length = item.inputInfo.DurationMs();
    return (item.flags & kItemRange) != 0 && length > 0 && item.rangeStart >= length;
}

// Whether the preset writes a picture, which a crop can change.
bool WritesVideo(const Preset& preset)
{
    return preset.format().HasVideo() && (preset.settings().flags & kVideoDisabled) == 0;
}

// The items of the run, and what became of those it does not take.
struct RunSelection {
    std::vector<ConversionItem*> run;
    std::vector<Outcome> setAside;     // parallel to all items; counts only for those not run
    std::vector<std::string> reasons;  // parallel to all items: why one is set aside, or empty
};

// Sets aside the items the run does not take, each with a message: those whose range lies
// beyond their file are skipped; with `cropAuto` the others get their black borders as their
// crop, and those without video are skipped and those whose borders cannot be found fail. Each
// item set aside gets the output path the run would have given it.
RunSelection SetAside(ConversionEngine& engine, const std::vector<ConversionItem*>& items,
                      const RunSettings& settings, bool cropAuto, std::ostream& err)
{
    RunSelection selection;
    selection.setAside.assign(items.size(), Outcome::Skipped);
    selection.reasons.assign(items.size(), {});
    for (std::size_t i = 0; i < items.size(); ++i) {
        ConversionItem* item = items[i];
        std::optional<Outcome> aside;
        if (RangeBeyondEnd(*item)) {
            err << "pellumar-cli: " << item->inputPath << ": the range starts at "
                << FormatTime(item->rangeStart) << ", at or after the end of the file ("
                << FormatTime(item->inputInfo.DurationMs()) << "); skipped\n";
            aside = Outcome::Skipped;
            selection.reasons[i] = "the range starts at or after the end of the file";
        } else if (cropAuto) {
            const AutoCrop crop = ApplyDetectedCrop(engine, *item, err);
            if (crop == AutoCrop::NoVideo) {
                aside = Outcome::Skipped;
                selection.reasons[i] = "no video to crop";
            } else if (crop == AutoCrop::Failed) {
                aside = Outcome::Failed;
                selection.reasons[i] = "its black borders cannot be found";
            }
        }
        if (!aside) {
            selection.run.push_back(item);
            continue;
        }
        selection.setAside[i] = *aside;
        item->outputPath = ConversionRun::OutputPathFor(
            *item, settings, std::string(settings.preset->format().Extension()));
        item->state = *aside == Outcome::Failed ? ItemState::Error : ItemState::Skipped;
    }
    return selection;
}

int PrintDryRun(const std::vector<ConversionItem*>& items, const RunSettings& settings,
                std::ostream& out, std::ostream& err)
{
    for (const ConversionItem* item : items) {
        std::string line;
        FillEngineLine(*item, settings.keepTags, line, err);
        out << line << '\n';
    }
    return kExitOk;
}

int Convert(ConversionEngine& engine, const std::vector<ConversionItem*>& items,
            const RunSettings& settings, bool cropAuto, std::ostream& out, std::ostream& err)
{
    const auto begin = std::chrono::steady_clock::now();
    const RunSelection selection = SetAside(engine, items, settings, cropAuto, err);
    const std::vector<ConversionItem*>& runItems = selection.run;

    ConsoleOptions console;
    console.live = isatty(STDERR_FILENO) == 1;
    console.interactive = console.live && isatty(STDIN_FILENO) == 1;
    console.input = STDIN_FILENO;
    console.terminal = STDERR_FILENO;
    std::vector<std::int64_t> durations;
    for (const ConversionItem* item : runItems)
        durations.push_back(ConvertedMs(*item));
    ConsoleObserver observer(runItems, durations, err, console);
    RunSettings resolved = settings;
    resolved.jobs = ResolveJobCount(settings.jobs, runItems, settings.preset);
    ConversionRun run(engine, runItems, resolved, observer);
    run.Prepare();
    observer.Attach(run);

    // Until the summary is written: a second signal quits at once then too.
    const InterruptStopsRun interrupt(run);
    if (!runItems.empty()) {
        if (!run.Start()) {
            err << "pellumar-cli: cannot start the conversion threads\n";
            return kExitFailed;
        }
        observer.Follow();
        run.Wait();
    }

    // The outcomes in input order, the items set aside with theirs.
    const std::vector<Outcome> ran = observer.Outcomes();
    std::vector<Outcome> outcomes;
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (next < runItems.size() && runItems[next] == items[i])
            outcomes.push_back(ran[next++]);
        else
            outcomes.push_back(selection.setAside[i]);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begin);
    const SummaryCounts counts = WriteSummary(items, outcomes, elapsed.count(), out, err);
    if (!out)
        err << "pellumar-cli: the result lines could not be written to standard output\n";
    return counts.AllDone() ? kExitOk : kExitFailed;
}

}  // namespace

int RunConvert(const CliRequest& given, std::ostream& out, std::ostream& err)
{
    // A plan's tasks may start in other folders or on other machines: its paths are absolute.
    const CliRequest request = given.plan ? WithAbsolutePaths(given) : given;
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
    if (request.item.fitSizeBytes && !CanFitIntoSize(*preset))
        return UsageError(err, "the preset \"" + std::string(preset->settings().name.view()) +
                                   "\" of \"" + std::string(format->DisplayName()) +
                                   "\" has no bit rate to choose; --fit-size cannot be used");

    std::optional<ConversionItem> audio;
    if (request.item.audioPath) {
        audio.emplace();
        if (!audio->SetReplacementAudio(app.Engine(), *request.item.audioPath))
            return UsageError(err, "the replacement audio '" + *request.item.audioPath +
                                       "' is not a file with audio the engine can read");
    }

    for (const std::string& path : request.paths) {
        if (!PathExists(path))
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
    settings.keepFolderStructure = !request.flat;
    settings.overwrite = request.overwrite;
    settings.skipExisting = request.skipExisting;
    settings.preset = preset;
    settings.jobs = request.jobs;  // kAutoJobs is resolved over the items the run takes
    settings.keepTags = !request.item.noTags;
    settings.loudnessTarget = request.loudness;
    settings.loudnessAlbum = request.loudnessAlbum;

    // A crop cannot change an output without a picture: no borders are looked for then.
    const bool cropAuto = request.item.cropAuto && WritesVideo(*preset);
    if (request.item.cropAuto && !cropAuto)
        err << "pellumar-cli: " << *request.format
            << " writes no video; --crop auto looks for no borders\n";

    if (request.plan) {
        // As the dry run: the outputs as the run gives them, then every decision up front.
        const RunSelection selection = SetAside(app.Engine(), pointers, settings, cropAuto, err);
        ConsoleObserver quiet(selection.run, {}, err, ConsoleOptions{});
        ConversionRun run(app.Engine(), selection.run, settings, quiet);
        run.Prepare();
        std::vector<std::optional<AsideDecision>> aside(pointers.size());
        for (std::size_t i = 0; i < pointers.size(); ++i) {
            if (!selection.reasons[i].empty())
                aside[i] =
                    AsideDecision{selection.setAside[i] == Outcome::Failed ? PlanDecision::Refuse
                                                                           : PlanDecision::Skip,
                                  selection.reasons[i]};
        }
        PlanHeader header;
        header.format = std::string(format->DisplayName());
        header.preset = preset->settings().name.str();
        return WritePlan(*request.plan, pointers, aside, settings, header, out, err, &app.Engine());
    }
    if (request.dryRun) {
        // Prepare alone: no worker starts, so the observer hears nothing.
        const RunSelection selection = SetAside(app.Engine(), pointers, settings, cropAuto, err);
        ConsoleObserver quiet(selection.run, {}, err, ConsoleOptions{});
        ConversionRun run(app.Engine(), selection.run, settings, quiet);
        run.Prepare();
        PrintDryRun(selection.run, settings, out, err);
        return std::find(selection.setAside.begin(), selection.setAside.end(), Outcome::Failed) ==
                       selection.setAside.end()
                   ? kExitOk
                   : kExitFailed;
    }
    return Convert(app.Engine(), pointers, settings, cropAuto, out, err);
}

}  // namespace pellumar::cli
