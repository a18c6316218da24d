#pragma once

#include <string>
#include <string_view>

namespace pellumar {

// Creates a new empty file with a name of the form "~VX<random>" plus `extension` (with its
// point, or empty) in the system's temporary folder, exclusively, so that no other file or
// process can be in its place; returns its path, or an empty string when it cannot be made.
// The caller owns the file and removes it. Thread-safe.
std::string MakeTempFileName(std::string_view extension);

}  // namespace pellumar
