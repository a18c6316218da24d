#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace pellumar {

// Receives one file path and reports how many rows it added.
using AddPathFunction = std::function<int(const std::string& path)>;

// Hands every regular file of `folder` that `filterText` (a CFileFilter include list) does not
// reject to `add` and returns the sum of what `add` reported. Each folder's entries are taken in
// natural name order (CompareNatural), whatever order the file system lists them in. With
// `includeSubfolders` each subfolder is scanned completely where it is met (depth first); the
// filter applies to full file paths, never to folder names. Paths are joined with "/". An
// empty folder path, or a folder that cannot be listed, adds nothing. Symbolic links are
// followed, but each real folder (device and inode) is entered once per scan and each file
// (by its resolved path; hard links are files of their own) handed over once, through the
// first path that reaches it; so links back up, or several links to one folder, neither
// repeat nor multiply the scan, and a scan always ends. When `stop` is given and becomes true,
// the scan ends at the next entry. Runs on the calling thread.
int ScanFolder(std::string_view folder, std::string_view filterText, bool includeSubfolders,
               const AddPathFunction& add, const std::atomic<bool>* stop = nullptr);

}  // namespace pellumar
