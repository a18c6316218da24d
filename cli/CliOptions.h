#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ItemSettings.h"

namespace pellumar::cli {

// What the command line asks for.
struct CliRequest {
    bool help = false;
    bool version = false;
    bool listFormats = false;
    bool listPresets = false;
    std::optional<std::string> format;         // --format NAME
    std::optional<std::string> presetsFile;    // --presets-file PATH
    std::optional<std::string> savePresets;    // --save-presets PATH
    std::optional<std::string> exportPresets;  // --export-presets FILE (with --format: its only)
    std::optional<std::string> importPresets;  // --import-presets FILE
    std::vector<std::string> paths;            // files, folders and playlists

    // Converting the paths.
    std::optional<std::string> preset;     // --preset NAME; else the format's default preset
    std::optional<std::string> outputDir;  // --output-dir DIR; else the current folder
    bool sameAsInput = false;
    bool overwrite = false;
    bool skipExisting = false;
    bool subfolders = false;            // -s
    std::optional<std::string> filter;  // --filter PATTERNS; else the settings' default
    ItemSettings item;
    bool dryRun = false;
    int jobs = 1;
};

struct CliParseResult {
    CliRequest request;
    std::string error;  // empty when the line was understood
};

// Parses the arguments after the program name. Options are "--name VALUE" or "--name=VALUE";
// "--" ends the options; every other argument is a path. Values are checked here (times,
// numbers, crop margins); names of formats, presets and files are checked by the commands.
// Every option comes from one table, which also writes the help.
CliParseResult ParseCommandLine(const std::vector<std::string>& arguments);

void PrintHelp(std::ostream& out);

}  // namespace pellumar::cli
