#pragma once

#include <string>
#include <string_view>

#include "core/base/InstallLayout.h"

namespace pellumar {

// The path to open the engine library `fileName` from, for a program whose executable lies in
// `programFolder`. The first of these that exists wins:
//   1. `programFolder`/`fileName`: beside the executable (build/bin in a build tree);
//   2. `programFolder`/`installedFolder`/`fileName`: the installation's engine folder, relative
//      to its executables' folder (normalised: "/usr/lib/.../pellumar/libKestrum1.so");
//   3. the bare `fileName`, for the loader's own search path.
// An empty `programFolder` (the system could not tell) or `installedFolder` skips the places
// that need it. Only tests give a folder other than the installation's own.
std::string FindEngineLibrary(const std::string& programFolder, std::string_view fileName,
                              std::string_view installedFolder = kEngineFolderFromProgram);

}  // namespace pellumar
