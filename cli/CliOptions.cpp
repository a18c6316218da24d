#include "CliOptions.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/OptionValues.h"
#include "core/engine/JobCount.h"

namespace pellumar::cli {

namespace {

// One option: its name, the name of its value (empty for a switch), its help, and what it sets.
// `apply` returns an empty string, or why the value is not accepted.
struct OptionRow {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    std::string (*apply)(CliRequest& request, const std::string& value);
};

// Reads a whole number into `field`.
template <typename Field>
std::string ApplyNumber(const std::string& value, std::int64_t low, std::int64_t high, Field& field)
{
    std::int64_t number = 0;
    std::string error = ReadNumber(value, low, high, number);
    if (error.empty())
        field = static_cast<Field>(number);
    return error;
}

// A size either stops the output or has the whole range fitted in, not both.
constexpr const char* kLimitAndFit = "--size-limit and --fit-size cannot both be given";

// A task takes one range; a second one is not quietly put over the first.
constexpr const char* kItemsGivenTwice =
    "--item or --items is given already; a task takes one range";

constexpr OptionRow kOptions[] = {
    {"--list-formats", "",
     "List the output formats: category, name, extension, container, audio codecs, video codecs.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.listFormats = true;
         return {};
     }},
    {"--list-presets", "",
     "List the presets (of --format NAME only, when given): category, format, preset, "
     "default, favorite, settings. The fields are escaped as the paths of the result lines "
     "are.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.listPresets = true;
         return {};
     }},
    {"--list-streams", "FILE",
     "List the streams of FILE, one line each: number within its kind (from 1, as the "
     "subtitle numbers of the settings count), kind (video, audio or subtitle), coding, "
     "language, title; separated by tabs and escaped as the paths of the result lines are. "
     "Attached pictures (covers) and data streams are not listed.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.listStreams = v;
         return {};
     }},
    {"--format", "NAME",
     "Choose an output format by the name --list-formats shows; needed to convert PATHs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.format = v;
         return {};
     }},
    {"--preset", "NAME",
     "Convert with this preset of the format (as --list-presets shows it) instead of the "
     "format's default preset.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.preset = v;
         return {};
     }},
    {"--output-dir", "DIR",
     "Write the outputs into DIR, which must exist (default: the current folder).",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.outputDir = v;
         return {};
     }},
    {"--same-as-input", "", "Write each output beside its input.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.sameAsInput = true;
         return {};
     }},
    {"--flat", "",
     "Write the outputs of files found in folders straight into the output folder; without "
     "it they keep their path below the folder given.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.flat = true;
         return {};
     }},
    {"--overwrite", "",
     "Replace outputs that exist already, without asking; with --export-presets, replace a "
     "preset file that exists already.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.overwrite = true;
         return {};
     }},
    {"--skip-existing", "",
     "Skip items whose output exists already, without asking. Without either option the "
     "question is asked on a terminal, and such items are skipped otherwise.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.skipExisting = true;
         return {};
     }},
    {"-s", "", "Scan folders with their subfolders.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.subfolders = true;
         return {};
     }},
    {"--filter", "PATTERNS",
     "Take only the files of folders that match one of these ';'-separated patterns, such as "
     "\"*.avi;*.mp4\" (default: the program's default filter; empty takes every file).",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.filter = v;
         return {};
     }},
    {"--range", "START-END",
     "Convert only this part of each input; times in seconds (10-20.5) or as H:MM:SS.mmm "
     "(0:00:10.000-0:00:20.500). An input that ends before START is skipped; one that ends "
     "before END is converted to its end.",
     [](CliRequest& r, const std::string& v) -> std::string {
         ItemSettings::Range range;
         std::string error = ReadRange(v, range);
         if (error.empty())
             r.item.range = range;
         return error;
     }},
    {"--size-limit", "KB", "End each output before it passes this size (kilobytes of 1024 bytes).",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (r.item.fitSizeBytes)
             return kLimitAndFit;
         std::int64_t kilobytes = 0;
         std::string error = ApplyNumber(v, 1, std::int64_t{1} << 40, kilobytes);
         if (error.empty())
             r.item.sizeLimitBytes = kilobytes * 1024;
         return error;
     }},
    {"--fit-size", "SIZE",
     "Convert the whole of each input (or its --range) into at most this size, at the bit rate "
     "that fits: bytes, or with K, M or G for kilobytes, megabytes or gigabytes of 1024 (25M). "
     "Formats without a bit rate to choose (WAV, FLAC, ALAC, GIF) refuse it; so does a size too "
     "small for the file.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (r.item.sizeLimitBytes)
             return kLimitAndFit;
         std::int64_t bytes = 0;
         std::string error = ReadSize(v, bytes);
         if (error.empty())
             r.item.fitSizeBytes = bytes;
         return error;
     }},
    {"--crop", "L,T,R,B|auto",
     "Cut these margins off the picture, in pixels (made even). With \"auto\" each file's "
     "black borders (letterbox, pillarbox) are cut, as the engine finds them in pictures taken "
     "across the whole file; a file without video is then skipped, and one whose borders cannot "
     "be found fails. Formats without video ignore the crop.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (v == "auto") {
             r.item.crop.reset();
             r.item.cropAuto = true;
             return {};
         }
         ItemSettings::Crop crop;
         std::string error = ReadCrop(v, crop);
         if (error.empty()) {
             r.item.crop = crop;
             r.item.cropAuto = false;
         }
         return error;
     }},
    {"--audio", "FILE", "Replace the sound of every input with the audio of FILE.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.audioPath = v;
         return {};
     }},
    {"--all-audio", "",
     "Convert every audio track of each input, the selected one first and marked as the "
     "default, each with its language and title, where the format holds several (MKV, WebM, "
     "MP4, MOV; not the device formats). Elsewhere, and with --audio, the one track is "
     "converted.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.item.allAudio = true;
         return {};
     }},
    {"--subtitles", "all|none|N,M",
     "Which subtitle streams of each input the outputs keep: all of them (the default), none, "
     "or those numbered N,M counting the input's subtitle streams from 1 in the file's order. "
     "Each keeps its language and title where the format holds subtitles: text ones in MKV, "
     "MP4, MOV and WebM (turned into the container's own kind where needed), picture ones in "
     "MKV only; the device formats keep none.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (v == "all" || v == "none") {
             r.item.subtitles = v == "all" ? std::string() : v;
             return {};
         }
         std::string numbers;
         for (std::size_t start = 0; start <= v.size();) {
             std::size_t comma = v.find(',', start);
             if (comma == std::string::npos)
                 comma = v.size();
             std::int64_t number = 0;
             if (!ReadNumber(std::string_view(v).substr(start, comma - start), 1, 999, number)
                      .empty())
                 return "all, none, or subtitle stream numbers from 1 to 999 with commas between "
                        "(1,3) are needed";
             numbers += (numbers.empty() ? "" : ",") + std::to_string(number);
             start = comma + 1;
         }
         r.item.subtitles = numbers;
         return {};
     }},
    {"--burn-subtitles", "N",
     "Draw the input's subtitle stream N (counted from 1 among its subtitle streams, in the "
     "file's order) onto the picture, for any format with video; it is then not kept as a "
     "stream. An input with fewer subtitle streams fails. Formats without video ignore it.",
     [](CliRequest& r, const std::string& v) -> std::string {
         std::int32_t number = 0;
         std::string error = ApplyNumber(v, 1, 9999, number);
         if (error.empty())
             r.item.burnSubtitles = number;
         return error;
     }},
    {"--title", "TEXT",
     "Write this title into the outputs. Any tag option replaces just its tag of the "
     "input's, which the outputs get unless --no-tags is given; a tag given as \"\" is "
     "removed.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.title = v;
         return {};
     }},
    {"--author", "TEXT", "Write this author into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.author = v;
         return {};
     }},
    {"--copyright", "TEXT", "Write this copyright into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.copyright = v;
         return {};
     }},
    {"--comment", "TEXT", "Write this comment into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.comment = v;
         return {};
     }},
    {"--album", "TEXT", "Write this album into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.item.album = v;
         return {};
     }},
    {"--year", "N", "Write this year (1 to 9999) into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (v.empty()) {
             r.item.year = 0;  // removes the input's
             return {};
         }
         std::int32_t year = 0;
         std::string error = ApplyNumber(v, 1, 9999, year);
         if (error.empty())
             r.item.year = year;
         return error;
     }},
    {"--track", "N", "Write this track number (0 to 65535) into the outputs.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (v.empty()) {
             r.item.track = -1;  // removes the input's
             return {};
         }
         std::int32_t track = 0;
         std::string error = ApplyNumber(v, 0, 65535, track);
         if (error.empty())
             r.item.track = track;
         return error;
     }},
    {"--no-tags", "",
     "Write none of the inputs' tags into the outputs (their chapters stay); the tags given "
     "with the tag options are still written.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.item.noTags = true;
         return {};
     }},
    {"--jobs", "N|auto",
     "Convert N items at once (1 to 64; default 1). With \"auto\" as many as there are "
     "processors, at most two when the video encoder uses several threads itself.",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (v == "auto") {
             r.jobs = kAutoJobs;
             return {};
         }
         if (!ApplyNumber(v, 1, kMaxJobs, r.jobs).empty())
             return "a whole number from 1 to " + std::to_string(kMaxJobs) + ", or auto, is needed";
         return {};
     }},
    {"--dry-run", "",
     "Print the engine's argument line for each item instead of converting anything.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.dryRun = true;
         return {};
     }},
    {"--plan", "FILE",
     "Write a plan of the conversion to FILE instead of converting: every item with its input, "
     "output, the engine's argument line and what becomes of it, all decided now (an existing "
     "output is replaced with --overwrite and skipped otherwise), for tasks that convert items "
     "of it with --run-plan. Prints the number of items. FILE is written only when it is new, "
     "empty or a plan.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.plan = v;
         return {};
     }},
    {"--run-plan", "FILE",
     "Convert the items of the plan FILE given by --item or --items, else the item "
     "SLURM_ARRAY_TASK_ID names. An item already done is not converted again; each finished "
     "item leaves a marker in the folder FILE.items.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.runPlan = v;
         return {};
     }},
    {"--item", "N", "With --run-plan: convert item N (from 0).",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (r.items)
             return kItemsGivenTwice;
         ItemRange range;
         std::string error = ReadItem(v, range);
         if (error.empty())
             r.items = range;
         return error;
     }},
    {"--items", "A-B",
     "With --run-plan: convert items A to B, both included, one after the other (an end past "
     "the plan's last item stops at it).",
     [](CliRequest& r, const std::string& v) -> std::string {
         if (r.items)
             return kItemsGivenTwice;
         ItemRange range;
         std::string error = ReadItemRange(v, range);
         if (error.empty())
             r.items = range;
         return error;
     }},
    {"--plan-status", "FILE",
     "Report each item of the plan FILE as done, skipped, failed, unfinished, changed or "
     "missing, and the counts; exit 0 only when every item is done or skipped.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.planStatus = v;
         return {};
     }},
    {"--presets-file", "PATH",
     "Use this preset store instead of the per-user one; it is written back at exit when it "
     "changed. A file that is not a preset store is refused and left as it is.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.presetsFile = v;
         return {};
     }},
    {"--save-presets", "PATH",
     "Write the preset store to PATH as the program writes it at exit (never over a file that "
     "is not a preset store).",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.savePresets = v;
         return {};
     }},
    {"--export-presets", "FILE",
     "Write the presets (of --format NAME only, when given) to FILE in the preset store's form, "
     "to be imported elsewhere with --import-presets. FILE is written only when it is new, "
     "empty or (with --overwrite) a preset file of this program; anything else, and the preset "
     "store in use by any path, is refused and left as it is.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.exportPresets = v;
         return {};
     }},
    {"--import-presets", "FILE",
     "Append the presets of FILE (written by --export-presets, or a whole preset store) to "
     "their formats and save the preset store. Imported presets are neither default nor "
     "favorite; a name the format has already gets \" (2)\", \" (3)\", ... Presets of formats "
     "this program does not have, with a codec or value their format does not take, or beyond "
     "1000 presets in a format are skipped. Prints \"Imported N presets, skipped M (reasons).\" "
     "Control characters and bytes that are not UTF-8 in a name are replaced, and an empty "
     "name becomes \"Imported Preset\", which the line tells. A file that is not a preset "
     "file of this program is refused.",
     [](CliRequest& r, const std::string& v) -> std::string {
         r.importPresets = v;
         return {};
     }},
    {"--loudness", "LUFS",
     "Bring every output to this integrated loudness (-70 to -5; -23 broadcast, -16 podcast, "
     "-14 streaming) with its true peak at most -1 dBTP. Each input's sound is measured first; "
     "each audio track gets its own gain.",
     [](CliRequest& r, const std::string& v) -> std::string {
         // Loudness targets lie below 0 LUFS; the minus sign is read here, the digits as
         // every other number.
         int magnitude = 0;
         if (v.size() < 2 || v[0] != '-' || !ApplyNumber(v.substr(1), 5, 70, magnitude).empty())
             return "a whole number of LUFS from -70 to -5 is needed";
         r.loudness = -magnitude;
         return {};
     }},
    {"--loudness-album", "",
     "With --loudness: the inputs that lie in one folder are an album and get one gain, so "
     "that they keep their loudness relative to each other.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.loudnessAlbum = true;
         return {};
     }},
    {"--help", "", "Show this help and exit.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.help = true;
         return {};
     }},
    {"--version", "", "Show the version and exit.",
     [](CliRequest& r, const std::string&) -> std::string {
         r.version = true;
         return {};
     }},
};

const OptionRow* FindOption(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [name](const OptionRow& row) { return row.name == name; });
    return it == std::end(kOptions) ? nullptr : &*it;
}

constexpr std::size_t kHelpIndent = 24;
constexpr std::size_t kHelpWidth = 79;

// Writes `text` from the help column on, broken at blanks so that lines end by kHelpWidth.
void WriteWrapped(std::string_view text, std::ostream& out)
{
    std::size_t column = kHelpIndent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (!first && column + 1 + word.size() > kHelpWidth) {
            out << "\n" << std::string(kHelpIndent, ' ');
            column = kHelpIndent;
            first = true;
        }
        if (!first) {
            out << ' ';
            ++column;
        }
        out << word;
        column += word.size();
        first = false;
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    out << "\n";
}

}  // namespace

CliParseResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    CliParseResult result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            result.request.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionRow* row = FindOption(name);
        if (row == nullptr) {
            result.error = "unknown option '" + name + "'";
            return result;
        }
        std::string value;
        if (row->value.empty()) {
            if (equals != std::string::npos) {
                result.error = "option '" + name + "' takes no value";
                return result;
            }
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            result.error = "option '" + name + "' needs a value (" + std::string(row->value) + ")";
            return result;
        }
        const std::string problem = row->apply(result.request, value);
        if (!problem.empty()) {
            result.error = "invalid value '" + value + "' for '" + name + "': " + problem;
            return result;
        }
    }
    return result;
}

std::vector<OptionText> OptionTexts()
{
    std::vector<OptionText> texts;
    for (const OptionRow& row : kOptions)
        texts.push_back({row.name, row.value, row.help});
    return texts;
}

void PrintHelp(std::ostream& out)
{
    out << "Usage: pellumar-cli [OPTIONS] [PATH...]\n" << kHelpSummary << ".\n";
    for (const std::string_view paragraph : kHelpDescription)
        out << paragraph;
    out << "\nOptions:\n";
    for (const OptionRow& row : kOptions) {
        std::string left = "  " + std::string(row.name);
        if (!row.value.empty())
            left += " " + std::string(row.value);
        out << left;
        if (left.size() < kHelpIndent)
            out << std::string(kHelpIndent - left.size(), ' ');
        else
            out << "\n" << std::string(kHelpIndent, ' ');
        WriteWrapped(row.help, out);
    }
    out << "\nExit status: " << kHelpExitStatus;
}

}  // namespace pellumar::cli
