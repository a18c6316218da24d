#pragma once

namespace pellumar {

struct ConversionItem;
struct EngineOptions;

// Fills `options` for converting `item` with its preset: input and replacement audio with
// their stream maps, range, size limit, crop, tags (when the item writes them), and what the
// preset's format makes of the selected streams. Corrects the item's range (a start outside
// the input becomes 0, an end outside it the input's end) and crop (negative values become 0,
// odd ones the even value below) and writes the corrections back into the item.
// @retval false the input file is gone or the item has no preset
bool FillOptions(ConversionItem& item, EngineOptions& options);

}  // namespace pellumar
