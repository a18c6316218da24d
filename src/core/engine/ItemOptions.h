#pragma once

#include <cstdint>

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

// The media time the engine converts of `item` in ms (its range, as FillOptions would correct
// it, else the whole input), the weight of its progress in a batch; 0 when unknown. The item
// is not changed.
std::int64_t ConvertedMs(const ConversionItem& item);

}  // namespace pellumar
