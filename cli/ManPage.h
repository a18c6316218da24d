#pragma once

#include <ostream>
#include <string_view>

namespace pellumar::cli {

// Writes pellumar-cli's manual page (section 1, roff with the man macros) from the help's own
// texts and option table, so the page and --help never disagree. `date` is the release's date
// ("2026-12-15"), `version` the program's version.
void PrintManPage(std::ostream& out, std::string_view date, std::string_view version);

}  // namespace pellumar::cli
