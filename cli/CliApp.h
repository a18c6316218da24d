#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/ExitStatus.h"

namespace pellumar::cli {

// Runs pellumar-cli with the arguments after the program name; output goes to `out`, messages
// to `err`. Returns the exit status. Does not call exit(); only a second stop signal during a
// conversion ends the process, once the run's workers have had a moment to remove their
// temporary files (see Interrupt.h).
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
