#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/ItemSettings.h"
#include "plan/ItemRange.h"

namespace pellumar::cli {

// What the command line asks for.
struct CliRequest {
    bool help = false;
    bool version = false;
    bool listFormats = false;
    bool listPresets = false;
    std::optional<std::string> listStreams;    // --list-streams FILE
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
    bool flat = false;  // --flat: scanned items go straight into the output folder
    bool overwrite = false;
    bool skipExisting = false;
    bool subfolders = false;            // -s
    std::optional<std::string> filter;  // --filter PATTERNS; else the settings' default
    ItemSettings item;
    bool dryRun = false;
    int jobs = 1;  // kAutoJobs (0) for --jobs auto

    // Batch plans (see PlanFile.h).
    std::optional<std::string> plan;        // --plan FILE: write the plan instead of converting
    std::optional<std::string> runPlan;     // --run-plan FILE
    std::optional<ItemRange> items;         // --item N, --items A-B
    std::optional<std::string> planStatus;  // --plan-status FILE

    int loudness = 0;            // --loudness LUFS: the run's loudness target; 0 for none
    bool loudnessAlbum = false;  // --loudness-album: one gain per folder of inputs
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

// The help's texts, which the manual page shows as well. Each paragraph ends with a newline
// and is broken into lines for a terminal.
inline constexpr std::string_view kHelpSummary =
    "Headless front end of Pellumar, the batch audio and video converter";
inline constexpr std::string_view kHelpDescription[] = {
    "Converts the files, the folders' files and the playlists' entries named by PATH\n"
    "into the format chosen with --format; files that are not media are passed over.\n",
    "Progress and messages go to standard error; at the end, one line per item\n"
    "goes to standard output, in input order: outcome, input and output, separated\n"
    "by tabs. In the paths a backslash, a newline and a tab are written as \\\\, \\n\n"
    "and \\t, any other control character as \\xHH. The outcome is one of: converted;\n"
    "short (converted, but the output lasts less than 90% of the expected time: the\n"
    "input may end early); skipped; failed; stopped; not started.\n",
    "Ctrl+C, SIGTERM and SIGHUP stop the run (the outputs being written are removed);\n"
    "a second one quits with status 128 + the signal's number once the outputs being\n"
    "written are removed (after two seconds at most).\n",
    "With --plan, nothing is converted: the items and every decision about them are\n"
    "written to a plan, whose items --run-plan converts in other processes or on other\n"
    "machines (one item, a range, or the item of a Slurm job array's task), each once;\n"
    "--plan-status tells which are done.\n",
};
inline constexpr std::string_view kHelpExitStatus =
    "0 done (every item converted, short or skipped), 1 failed (an item\n"
    "failed or was stopped, there was no media file to convert, or a preset file could\n"
    "not be written), 2 bad command line or a file refused as no preset file or no\n"
    "plan.\n";

// One option of the table as the help shows it: "--name VALUE" and what it does.
struct OptionText {
    std::string_view name;
    std::string_view value;  // empty for a switch
    std::string_view help;
};

// Every option, in the help's order.
std::vector<OptionText> OptionTexts();

void PrintHelp(std::ostream& out);

}  // namespace pellumar::cli
