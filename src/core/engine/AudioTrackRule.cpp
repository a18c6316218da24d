#include "core/engine/AudioTrackRule.h"

#include <string_view>

#include "core/catalog/FormatTable.h"
#include "core/catalog/OutputFormat.h"

namespace pellumar {

bool AsksForAllAudioTracks(const OutputFormat& format)
{
    for (const FormatRow& row : FormatTable()) {
        if (row.key == format.Key())
            return FormatGroupNames()[row.group] != "Devices";
    }
    return true;
}

}  // namespace pellumar
