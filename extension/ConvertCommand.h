#pragma once

#include <string>
#include <vector>

namespace tobrelix {

// What the menu's items start: the program with the selected paths, each one argument of its
// own, and "-s" before them when folders are to be scanned with their subfolders. The paths
// are absolute, so none of them can be taken for a switch.
struct ConvertRequest {
    std::vector<std::string> paths;
    bool subfolders = false;
};

// The program's argument vector for `request`, the program itself first.
std::vector<std::string> ConvertArguments(const std::string& program,
                                          const ConvertRequest& request);

// Finds the program (ProgramLocation.h) and starts it with `request`, without a shell and
// without waiting for it. True when it started; otherwise nothing runs and the reason goes to
// the log (GLib's warnings, domain "Tobrelix").
bool StartConvert(const ConvertRequest& request);

}  // namespace tobrelix
