#pragma once

#include <string>
#include <vector>

namespace pellumar {

struct ConversionItem;

// Why each item of a run may not be written, in the items' order; an empty text for an item
// that may. An item is refused when it has no output path (no output folder was chosen), or when
// its output is the input or the replacement audio of this item or of any other item of the run:
// the same file by device and inode, or the same path when no such file exists. Each text names
// the output and, for another item's file, that file and the item's number. Thread-safe; reads
// the file system (stat) and the items.
std::vector<std::string> OutputRefusals(const std::vector<ConversionItem*>& items);

}  // namespace pellumar
