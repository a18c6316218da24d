#include "core/app/CommandLine.h"

#include <algorithm>
#include <string_view>

namespace pellumar {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) {
                   return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
               };
               return fold(x) == fold(y);
           });
}

// One switch: its name, whether its case matters, and what it does.
struct SwitchRow {
    std::string_view name;
    bool caseSensitive;
    void (*apply)(ConvertCommandLineInfo& info);
};

constexpr SwitchRow kSwitches[] = {
    {"s", false, [](ConvertCommandLineInfo& i) { i.includeSubfolders = true; }},
    {"p", true, [](ConvertCommandLineInfo& i) { i.shellCommand = ConvertCommandLineInfo::kPrint; }},
    {"pt", true,
     [](ConvertCommandLineInfo& i) { i.shellCommand = ConvertCommandLineInfo::kPrintTo; }},
    {"dde", true, [](ConvertCommandLineInfo& i) { i.shellCommand = ConvertCommandLineInfo::kDde; }},
    {"Embedding", false, [](ConvertCommandLineInfo& i) { i.runEmbedded = true; }},
    {"Automation", false, [](ConvertCommandLineInfo& i) { i.runAutomated = true; }},
    {"Unregister", false,
     [](ConvertCommandLineInfo& i) { i.shellCommand = ConvertCommandLineInfo::kUnregister; }},
    {"Unregserver", false,
     [](ConvertCommandLineInfo& i) { i.shellCommand = ConvertCommandLineInfo::kUnregister; }},
};

}  // namespace

ConvertCommandLineInfo ParseConvertCommandLine(const std::vector<std::string>& arguments)
{
    ConvertCommandLineInfo info;
    bool switchesEnded = false;
    for (const std::string& argument : arguments) {
        if (switchesEnded || argument.empty() || argument[0] != '-') {
            info.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            switchesEnded = true;
            continue;
        }
        const std::string_view name = std::string_view(argument).substr(1);
        for (const SwitchRow& row : kSwitches) {
            if (row.caseSensitive ? name == row.name : EqualsIgnoringCase(name, row.name)) {
                row.apply(info);
                break;
            }
        }
    }
    if (info.shellCommand == ConvertCommandLineInfo::kNone && !info.paths.empty())
        info.shellCommand = ConvertCommandLineInfo::kOpen;
    info.showSplash = !info.runEmbedded && !info.runAutomated;
    return info;
}

}  // namespace pellumar
