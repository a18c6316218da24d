#pragma once

#include <filesystem>

namespace pellumar::bench {

// Settings and presets of this run only, in `home` (its "config" and "data" folders, made here):
// QSettings' user paths and the XDG folders the program reads.
void UsePrivateHome(const std::filesystem::path& home);

}  // namespace pellumar::bench
