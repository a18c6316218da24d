#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tobrelix {

// The text of a top-level key in the bytes of an INI file that Qt's QSettings wrote, read the
// way QSettings reads it: the [General] group (any case) and the lines before the first group
// hold the top-level keys; other groups, comments (";" to the end of the line) and lines without
// "=" are passed over; a quoted part or a backslash may carry a value over line ends; a key may
// be written with Qt's "%XX" escapes; of several entries of one key the last one counts. The
// lines may end in LF or CRLF, and a UTF-8 byte order mark at the start is skipped.
//
// Empty when the key is not there or its value is not one text (QtIniValue.h); a present key
// with an empty value gives the empty text.
std::optional<std::string> ReadTopLevelValue(std::string_view data, std::string_view key);

}  // namespace tobrelix
