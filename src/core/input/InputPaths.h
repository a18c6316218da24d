#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace pellumar {

class ConversionEngine;
struct ConversionItem;

// The files that `paths` name, in the order given: a folder gives the files its scan passes
// (with `filter`, and its subfolders when `includeSubfolders`; see ScanFolder for the order),
// a playlist (".m3u", ".pls") its entries in file order, relative ones taken from the
// playlist's own folder, and a file itself. A playlist's entries are taken as plain files: a
// playlist among them is not opened and a folder among them is passed over; playlists that a
// folder scan meets are opened. Each playlist is opened once. Paths that name nothing are
// passed over. The engine is not asked; see MakeItem. When `stop` is given and becomes true,
// the expansion ends soon with what it found so far. With `scanRoots`, it gets one entry per
// file: the folder path given whose scan found the file, or empty for a file given itself or
// found in a playlist. Thread-safe.
std::vector<std::string> ExpandInputPaths(const std::vector<std::string>& paths,
                                          const std::string& filter, bool includeSubfolders,
                                          const std::atomic<bool>* stop = nullptr,
                                          std::vector<std::string>* scanRoots = nullptr);

// Makes `item` of `path` when the engine recognises the file as conversion input and can
// inspect it. Thread-safe with a reentrant engine.
bool MakeItem(ConversionEngine& engine, const std::string& path, ConversionItem& item);

}  // namespace pellumar
