#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tobrelix {

// The text a value of an INI file stands for, read as Qt's QSettings reads what it writes: the
// blanks around an unquoted value dropped, double quotes joining, the escapes \a \b \f \n \r \t
// \v \" \' \? \\, \x with any number of hex digits and octal ones (each a UTF-16 code unit), a
// backslash before a line end joining lines, and Qt's forms of typed values: "@@" for a
// leading "@", "@String(...)" around a text with a zero character. The result is UTF-8.
//
// Empty (no text) when the value is not one text: a list (an unquoted comma), "@Invalid()" or
// another typed value, a UTF-16 surrogate written as an escape, or bytes that are not UTF-8
// (where Qt would put replacement characters).
std::optional<std::string> IniValueText(std::string_view raw);

}  // namespace tobrelix
