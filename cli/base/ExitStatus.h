#pragma once

#include <ostream>
#include <string>

namespace pellumar::cli {

// pellumar-cli's exit statuses.
enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
};

// Writes "pellumar-cli: `message`" and the pointer to --help to `err`; returns kExitUsage.
int UsageError(std::ostream& err, const std::string& message);

}  // namespace pellumar::cli
