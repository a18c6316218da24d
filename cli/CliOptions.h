#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pellumar::cli {

// What the command line asks for.
struct CliRequest {
    bool help = false;
    bool version = false;
    bool listFormats = false;
    bool listPresets = false;
    std::optional<std::string> format;       // --format NAME
    std::optional<std::string> presetsFile;  // --presets-file PATH
    std::optional<std::string> savePresets;  // --save-presets PATH
    std::vector<std::string> paths;          // files, folders and playlists
};

struct CliParseResult {
    CliRequest request;
    std::string error;  // empty when the line was understood
};

// Parses the arguments after the program name. Options are "--name VALUE" or "--name=VALUE";
// "--" ends the options. Every option comes from one table, which also writes the help.
CliParseResult ParseCommandLine(const std::vector<std::string>& arguments);

void PrintHelp(std::ostream& out);

}  // namespace pellumar::cli
