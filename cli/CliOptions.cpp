#include "CliOptions.h"

#include <algorithm>
#include <string_view>

namespace pellumar::cli {

namespace {

// One option: its name, the name of its value (empty for a switch), its help, and what it sets.
struct OptionRow {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    void (*apply)(CliRequest& request, const std::string& value);
};

constexpr OptionRow kOptions[] = {
    {"--list-formats", "",
     "List the output formats: category, name, extension, container, audio codecs, video codecs.",
     [](CliRequest& r, const std::string&) { r.listFormats = true; }},
    {"--list-presets", "",
     "List the presets (of --format NAME only, when given): category, format, preset, "
     "default, favorite, settings.",
     [](CliRequest& r, const std::string&) { r.listPresets = true; }},
    {"--format", "NAME", "Choose an output format by the name --list-formats shows.",
     [](CliRequest& r, const std::string& v) { r.format = v; }},
    {"--presets-file", "PATH",
     "Use this preset store instead of the per-user one; it is written back at exit.",
     [](CliRequest& r, const std::string& v) { r.presetsFile = v; }},
    {"--save-presets", "PATH", "Write the preset store to PATH as the program writes it at exit.",
     [](CliRequest& r, const std::string& v) { r.savePresets = v; }},
    {"--help", "", "Show this help and exit.",
     [](CliRequest& r, const std::string&) { r.help = true; }},
    {"--version", "", "Show the version and exit.",
     [](CliRequest& r, const std::string&) { r.version = true; }},
};

const OptionRow* FindOption(std::string_view name)
{
    const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                 [name](const OptionRow& row) { return row.name == name; });
    return it == std::end(kOptions) ? nullptr : &*it;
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
        row->apply(result.request, value);
    }
    return result;
}

void PrintHelp(std::ostream& out)
{
    out << "Usage: pellumar-cli [OPTIONS]\n"
           "Headless front end of Pellumar, the batch audio and video converter.\n\n"
           "Options:\n";
    for (const OptionRow& row : kOptions) {
        std::string left = "  " + std::string(row.name);
        if (!row.value.empty())
            left += " " + std::string(row.value);
        out << left;
        if (left.size() < 24)
            out << std::string(24 - left.size(), ' ');
        else
            out << "\n" << std::string(24, ' ');
        out << row.help << "\n";
    }
    out << "\nExit status: 0 done, 1 failed, 2 bad command line.\n";
}

}  // namespace pellumar::cli
