#pragma once

#include <cstdint>
#include <string>

namespace pellumar {

struct ConversionItem;
struct EngineOptions;

// Corrects the item's range (a start outside the input becomes 0, an end outside it the
// input's end) and crop (negative values become 0, odd ones the even value below) in place: a
// run's preparation does this once for every item (ConversionRun::Prepare), so that the item
// shows what is converted.
void NormaliseItem(ConversionItem& item);

// Fills `options` for converting `item` with its preset: input and replacement audio with
// their stream maps, range, size limit, crop (both as NormaliseItem corrects them), tags (when
// the item writes them), and what the preset's format makes of the selected streams. The item
// is not changed.
// @return empty when the options are complete; otherwise why not, naming the input: the input
//         file is gone (nothing is filled) or the item has no preset (the format's part is
//         missing). Every caller says so as it says an item's status and still hands the
//         options to the engine, which refuses the item with its own message.
std::string FillOptions(const ConversionItem& item, EngineOptions& options);

// The media time the engine converts of `item` in ms (its range, as NormaliseItem corrects it,
// else the whole input), the weight of its progress in a batch; 0 when unknown. The item
// is not changed.
std::int64_t ConvertedMs(const ConversionItem& item);

}  // namespace pellumar
