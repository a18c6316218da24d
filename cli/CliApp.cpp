#include "CliApp.h"

#include "CatalogCommands.h"
#include "CatalogueChoice.h"
#include "CliOptions.h"
#include "ConvertCommand.h"
#include "PlanRunCommand.h"
#include "PresetExchangeCommands.h"
#include "PresetStorePaths.h"
#include "core/app/ProgramFolder.h"
#include "core/base/AppIdentity.h"
#include "core/catalog/MediaCatalogue.h"

namespace pellumar::cli {

int UsageError(std::ostream& err, const std::string& message)
{
    err << "pellumar-cli: " << message << "\nTry 'pellumar-cli --help' for more information.\n";
    return kExitUsage;
}

namespace {

int SavePresetsTo(const MediaCatalogue& catalogue, const std::string& path, std::ostream& err)
{
    switch (WritePresets(catalogue, path)) {
        case PresetWriteResult::Written:
            return kExitOk;
        case PresetWriteResult::Refused:
            err << "pellumar-cli: will not save the presets over '" << path
                << "': it is not a presets file; it is left as it is\n";
            return kExitUsage;
        case PresetWriteResult::Failed:
            break;
    }
    err << "pellumar-cli: cannot write the preset store to " << path << "\n";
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
    if (request.runPlan)
        return RunPlanItems(request, out, err);
    if (request.planStatus)
        return ReportPlanStatus(request, out, err);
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
    // An import comes first, so that what is listed, saved or exported includes it.
    std::size_t imported = 0;
    if (status == kExitOk && request.importPresets)
        status = ImportPresetsInto(catalogue, *request.importPresets, imported, out, err);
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
    // Like the program at exit, write the store back when it changed or does not exist yet.
    if (!catalogue.SavePresets() && imported > 0) {
        err << "pellumar-cli: Cannot write the imported presets to the preset store '"
            << catalogue.StoreLocation().userPath << "'.\n";
        status = kExitFailed;
    }
    return status;
}

}  // namespace pellumar::cli
