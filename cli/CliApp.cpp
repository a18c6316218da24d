#include "CliApp.h"

#include "CatalogCommands.h"
#include "CliOptions.h"
#include "app/AppIdentity.h"
#include "app/ProgramFolder.h"
#include "catalog/CatalogueLookup.h"
#include "catalog/MediaCatalogue.h"

namespace pellumar::cli {

namespace {

int UsageError(std::ostream& err, const std::string& message)
{
    err << "pellumar-cli: " << message << "\nTry 'pellumar-cli --help' for more information.\n";
    return kExitUsage;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += "\"" + name + "\"";
    }
    return text;
}

// The format named on the command line, or null after a message naming the close matches.
OutputFormat* ChooseFormat(const MediaCatalogue& catalogue, const std::string& name,
                           std::ostream& err)
{
    const std::vector<std::string> names = FormatNames(catalogue);
    const NameLookup lookup = LookupName(names, name);
    if (lookup.index >= 0)
        return catalogue.Formats()[static_cast<std::size_t>(lookup.index)];
    std::string message = "unknown format \"" + name + "\"";
    if (!lookup.closeMatches.empty())
        message += "; did you mean " + JoinNames(lookup.closeMatches) + "?";
    else
        message += "; see 'pellumar-cli --list-formats'";
    UsageError(err, message);
    return nullptr;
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
    if (!request.paths.empty())
        return UsageError(err, "unexpected argument '" + request.paths.front() + "'");
    if (!request.listFormats && !request.listPresets && !request.savePresets) {
        if (request.format)
            return UsageError(err, "--format needs --list-presets");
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
        only = ChooseFormat(catalogue, *request.format, err);
        if (only == nullptr)
            status = kExitUsage;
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
