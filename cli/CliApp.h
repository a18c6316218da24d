#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pellumar::cli {

enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
};

// Runs pellumar-cli with the arguments after the program name; output goes to `out`, messages
// to `err`. Returns the exit status. Does not call exit().
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
