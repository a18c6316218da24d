#pragma once

#include <ostream>
#include <string>

#include "core/engine/EngineOptions.h"

namespace pellumar {
struct ConversionItem;
}  // namespace pellumar

namespace pellumar::cli {

// What the engine is given for `item` (FillOptions, with the source's tags kept when
// `keepTags`), and in `line` its argument line without the leading blank. A fill that is not
// complete is said on `err` as an item's status is ("pellumar-cli: INPUT: why"); the line is
// made all the same, and the engine refuses the item with its own message.
EngineOptions FillEngineLine(const ConversionItem& item, bool keepTags, std::string& line,
                             std::ostream& err);

}  // namespace pellumar::cli
