#pragma once

#include <string>

namespace pellumar {

// The folder of the running executable (the program folder, where the engine libraries and
// the first-run Presets.xml live); empty when the system cannot tell.
std::string ProgramFolder();

}  // namespace pellumar
