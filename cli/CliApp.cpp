#include "CliApp.h"

#include "CatalogCommands.h"
#include "CatalogueChoice.h"
#include "CliOptions.h"
#include "ConvertCommand.h"
#include "PresetExchangeCommands.h"
#include "PresetStorePaths.h"
#include "StreamListCommand.h"
#include "core/app/ProgramFolder.h"
#include "core/base/AppIdentity.h"
#include "core/catalog/MediaCatalogue.h"
#include "plan/PlanRunCommand.h"

namespace pellumar::cli {

namespace {

// What --run-plan and --plan-status cannot take with them; empty when nothing.
std::string CheckPlanRequest(const CliRequest& request)
{
    const std::string name = request.runPlan ? "--run-plan" : "--plan-status";
    if (!request.paths.empty())
        return name + " takes no files: the plan names them";
    if (request.plan || request.dryRun || request.format || request.listFormats ||
        request.listPresets || request.savePresets || request.exportPresets ||
        request.importPresets)
        return name + " takes none of --plan, --dry-run, --format and the preset commands";
    if (request.runPlan && request.planStatus)
        return "--run-plan and --plan-status exclude each other";
    if (request.items && !request.runPlan)
        return "--item and --items go with --run-plan";
    return {};
}

int SavePresetsTo(const MediaCatalogue& catalogue, const std::string& path, std::ostream& err)
{
    std::string why;
    switch (WritePresetsText(path, PresetsToXml(catalogue), catalogue.FactoryName(), &why)) {
        case PresetWriteResult::Written:
            return kExitOk;
        case PresetWriteResult::Refused:
            err << "pellumar-cli: will not save the presets over '" << path << "': it " << why
                << "; it is left as it is\n";
            return kExitUsage;
        case PresetWriteResult::Failed:
            break;
    }
    err << "pellumar-cli: cannot write the preset store to '" << path << "': it " << why << "\n";
    return kExitFailed;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const CliParseResult parsed = ParseCommandLine(arguments);
    if (!parsed.error.empty())
        return UsageError(err, parsed.error);
    const CliRequest& request = parsed.request;
    if (request.help) {
        PrintHelp(out);
        return kExitOk;
    }
    if (request.version) {
        out << "pellumar-cli " << kProgramVersion << "\n";
        return kExitOk;
    }
    if (request.listStreams) {
        if (!request.paths.empty())
            return UsageError(err, "--list-streams takes one FILE and no other paths");
        return ListStreams(*request.listStreams, out, err);
    }
    if (request.runPlan || request.planStatus) {
        if (const std::string problem = CheckPlanRequest(request); !problem.empty())
            return UsageError(err, problem);
        if (request.runPlan)
            return RunPlanItems(*request.runPlan, request.items, out, err);
        return ReportPlanStatus(*request.planStatus, out, err);
    }
    if (request.items)
        return UsageError(err, "--item and --items go with --run-plan");
    if (request.plan && request.paths.empty())
        return UsageError(err, "--plan needs --format and files to convert");
    if (!request.paths.empty()) {
        if (const int status = CheckPresetStores(request, err); status != kExitOk)
            return status;
        return RunConvert(request, out, err);
    }
    if (!request.listFormats && !request.listPresets && !request.savePresets &&
        !request.exportPresets && !request.importPresets) {
        if (request.format)
            return UsageError(
                err, "--format needs --list-presets, --export-presets or files to convert");
        return UsageError(err, "nothing to do");
    }
    if (const int status = CheckPresetStores(request, err); status != kExitOk)
        return status;

    PresetStoreLocation store = DefaultPresetStoreLocation(ProgramFolder());
    if (request.presetsFile)
        store = PresetStoreLocation{*request.presetsFile, {}, true};
    MediaCatalogue catalogue{std::string(kPlainTitle)};
    // An import reads the store, adds to it and writes it back, and a save may write what was
    // read over the store itself: the store's lock is held from before the read to the end, so
    // that runs at once each start from what the one before wrote, and no import is lost.
    // A store that cannot be locked cannot be written either: an import fails, a save to
    // another file goes on.
    if ((request.importPresets || request.savePresets) && !store.userPath.empty()) {
        std::string why;
        if (!catalogue.LockStore(store, why) && request.importPresets) {
            err << "pellumar-cli: Cannot import presets: the preset store '" << store.userPath
                << "' cannot be written; it " << why << ".\n";
            return kExitFailed;
        }
    }
    catalogue.BuildCatalogue(store);
    if (catalogue.StoreRefused()) {
        // Replaced by something else since it was checked.
        err << "pellumar-cli: " << catalogue.StoreCheck().notice << "\n";
        return kExitUsage;
    }

    int status = kExitOk;
    const OutputFormat* only = nullptr;
    if (request.format) {
        std::string error;
        only = ChooseFormat(catalogue, *request.format, error);
        if (only == nullptr)
            status = UsageError(err, error);
    }
    // An import comes first, so that what is listed, saved or exported includes it; it is
    // written to the store at once. When it fails, nothing else is done.
    if (status == kExitOk && request.importPresets) {
        status = ImportPresetsInto(catalogue, *request.importPresets, out, err);
        if (status != kExitOk)
            return status;
    }
    if (status == kExitOk) {
        if (request.listFormats)
            ListFormats(catalogue, out);
        if (request.listPresets)
            ListPresets(catalogue, only, out);
        if (request.savePresets)
            status = SavePresetsTo(catalogue, *request.savePresets, err);
    }
    if (status == kExitOk && request.exportPresets)
        status = ExportPresetsFrom(catalogue, only, *request.exportPresets, out, err);
    // Like the program at exit, write the store back when it does not exist yet. A store
    // left alone on purpose (no file, or refused) was told about at the start.
    std::string why;
    const std::string& path = catalogue.StoreLocation().userPath;
    if (!catalogue.SavePresets(&why) && !path.empty() && catalogue.StoreCheck().writable)
        err << "pellumar-cli: The preset store '" << path << "' was not written: it " << why
            << ".\n";
    return status;
}

}  // namespace pellumar::cli
