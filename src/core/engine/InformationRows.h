#pragma once

#include <QLocale>
#include <string>
#include <utility>
#include <vector>

namespace pellumar {

class MediaInfo;

// The "Information" list of a file as (name, value) rows, in display order: "File Size" (bytes,
// grouped as `locale` groups whole numbers), "File Format", "Time Length", "Bit Rate" (whole
// kbps); then for stream i (numbered over all streams) "Stream #i" = "Video" with "Format",
// "Size(WxH)", "Frame Rate", "Bit Rate" (kbit/s, no unit) and, for an HDR stream only, "HDR"
// ("PQ" or "HLG"), or "Stream #i" = "Audio" with
// "Format", "Sample Rate", "Bit Rate", "Channels". Streams of other types add no rows. Values
// that are unknown (not positive) are empty. Thread-safe.
std::vector<std::pair<std::string, std::string>> InformationRows(const MediaInfo& info,
                                                                 const QLocale& locale = QLocale());

}  // namespace pellumar
