#include "core/engine/SubtitleRule.h"

#include "core/catalog/FormatTable.h"
#include "core/catalog/OutputFormat.h"

namespace pellumar {

bool KeepsSubtitles(const OutputFormat& format)
{
    for (const FormatRow& row : FormatTable()) {
        if (row.key == format.Key())
            return FormatGroupNames()[row.group] != "Devices";
    }
    return true;
}

}  // namespace pellumar
