#pragma once

#include <optional>
#include <string>

namespace tobrelix {

// The program the menu starts: "<InstallDir>/pellumar", with "InstallDir" read anew from the
// settings file (XdgPaths.h: "Sallowfin.conf", or "Sallowfin.ini" when there is no ".conf"
// file) at each call. Empty, with `*problem` naming the file and what is wrong, when the
// settings file or its value is missing, the value is empty or not an absolute folder, or no
// executable regular file stands at that path.
std::optional<std::string> FindProgram(std::string* problem);

}  // namespace tobrelix
