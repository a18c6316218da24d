/*
 * Lays the selected paths out as an argument vector and has GLib spawn the program found for it,
 * reporting failure as false.
 */
#include "ConvertCommand.h"

#include <glib.h>

#include "Integration.h"
#include "ProgramLocation.h"

namespace tobrelix {

std::vector<std::string> ConvertArguments(const std::string& program, const ConvertRequest& request)
{
    std::vector<std::string> arguments{program};
    if (request.subfolders)
        arguments.emplace_back(kSubfoldersSwitch);
    arguments.insert(arguments.end(), request.paths.begin(), request.paths.end());
    return arguments;
}

bool StartConvert(const ConvertRequest& request)
{
    // An empty selection is the one failure that returns without a warning.
    if (request.paths.empty())
        return false;
    std::string problem;
    const std::optional<std::string> program = FindProgram(&problem);
    if (!program) {
        g_warning("Convert Video: %s", problem.c_str());
        return false;
    }
    std::vector<std::string> arguments = ConvertArguments(*program, request);
    // argv only borrows the strings' buffers, so arguments must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the program, so no zombie is left in the
    // file manager; descriptors other than the standard three are not passed on.
    GError* error = nullptr;
    // Without G_SPAWN_SEARCH_PATH the first argument is taken as a path and not looked up in PATH.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                       &error)) {
        g_warning("Convert Video: cannot start %s: %s", program->c_str(), error->message);
        g_error_free(error);
        return false;
    }
    return true;
}

}  // namespace tobrelix
