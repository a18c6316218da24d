// The window's command line (what the file manager hands it), one argument per NUL-separated
// piece of the input. The paths are the arguments that are not switches, in their order,
// and nothing else; "-s" in any case before "--" asks for subfolders.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "core/app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> arguments =
        pellumar::fuzz::SplitFields(pellumar::fuzz::InputText(data, size));
    const pellumar::ConvertCommandLineInfo info = pellumar::ParseConvertCommandLine(arguments);

    std::vector<std::string> paths;
    bool subfolders = false;
    bool switches = true;
    for (const std::string& argument : arguments) {
        if (switches && argument == "--") {
            switches = false;
        } else if (switches && !argument.empty() && argument[0] == '-') {
            if (argument == "-s" || argument == "-S")
                subfolders = true;
        } else {
            paths.push_back(argument);
        }
    }
    FUZZ_CHECK(info.paths == paths);
    FUZZ_CHECK(info.includeSubfolders == subfolders);
    return 0;
}
