#pragma once

#include <string>
#include <vector>

namespace pellumar {

// The program's parsed command line. Only the paths and the subfolder switch change what the
// program does; the rest is kept for completeness.
struct ConvertCommandLineInfo {
    enum ShellCommand {
        kNone = 0,
        kOpen = 1,
        kPrint = 2,
        kPrintTo = 3,
        kDde = 4,
        kUnregister = 5,
    };

    ShellCommand shellCommand = kNone;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool showSplash = false;
    std::vector<std::string> paths;  // in command-line order
    bool includeSubfolders = false;  // "-s": folders are scanned with their subfolders
};

// Parses the arguments after the program name. An argument starting with "-" is a switch (the
// rest of it is its name; "/" starts every absolute path, so it is never a switch); "--" ends
// the switches; every other argument is a path. Switches: "s" (any case) includes subfolders;
// "p", "pt", "dde" (exact case), "Embedding", "Automation", "Unregister", "Unregserver" (any
// case) are accepted and change nothing else; unknown switches are ignored.
ConvertCommandLineInfo ParseConvertCommandLine(const std::vector<std::string>& arguments);

}  // namespace pellumar
