#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace pellumar {

// Receives one file path and reports how many rows it added.
using AddPathFunction = std::function<int(const std::string& path)>;

// Hands every regular file of `folder` that `filterText` (a CFileFilter include list) does not
// reject to `add`, in the order the file system lists them, and returns the sum of what `add`
// reported. With `includeSubfolders` each subfolder is scanned completely where it is met
// (depth first); the filter applies to full file paths, never to folder names. Paths are joined
// with "/". An empty folder path, or a folder that cannot be listed, adds nothing. Symbolic
// links are followed, except into a folder that is already being scanned further up, so a
// scan always ends. When `stop` is given and becomes true, the scan ends at the next entry.
// Runs on the calling thread.
int ScanFolder(std::string_view folder, std::string_view filterText, bool includeSubfolders,
               const AddPathFunction& add, const std::atomic<bool>* stop = nullptr);

}  // namespace pellumar
