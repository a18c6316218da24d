#include "CliApp.h"

#include "CatalogCommands.h"
#include "CatalogueChoice.h"
#include "CliOptions.h"
#include "ConvertCommand.h"
#include "app/AppIdentity.h"
#include "app/ProgramFolder.h"
#include "catalog/MediaCatalogue.h"

namespace pellumar::cli {

int UsageError(std::ostream& err, const std::string& message)
{
    err << "pellumar-cli: " << message << "\nTry 'pellumar-cli --help' for more information.\n";
    return kExitUsage;
}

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
    if (!request.paths.empty())
        return RunConvert(request, out, err);
    if (!request.listFormats && !request.listPresets && !request.savePresets) {
        if (request.format)
            return UsageError(err, "--format needs --list-presets or files to convert");
        return UsageError(err, "nothing to do");
    }

    PresetStoreLocation store = DefaultPresetStoreLocation(ProgramFolder());
    if (request.presetsFile)
        store = PresetStoreLocation{*request.presetsFile, {}};
    MediaCatalogue catalogue{std::string(kPlainTitle)};
    catalogue.BuildCatalogue(store);

    int status = kExitOk;
    const OutputFormat* only = nullptr;
    if (request.format) {
        std::string error;
        only = ChooseFormat(catalogue, *request.format, error);
        if (only == nullptr)
            status = UsageError(err, error);
    }
    if (status == kExitOk) {
        if (request.listFormats)
            ListFormats(catalogue, out);
        if (request.listPresets)
            ListPresets(catalogue, only, out);
        if (request.savePresets && !WritePresets(catalogue, *request.savePresets)) {
            err << "pellumar-cli: cannot write the preset store to " << *request.savePresets
                << "\n";
            status = kExitFailed;
        }
    }
    // Like the program at exit, write the store back (replacing an unusable one).
    catalogue.SavePresets();
    return status;
}

}  // namespace pellumar::cli
