#pragma once

#include <QString>
#include <optional>

namespace pellumar {

// The reading of typed numbers and texts on the settings pages, with the prompts shown when a
// field holds no valid value.

// `text` (blanks around it ignored) as a signed integer; otherwise none, and `prompt` is
// "Please enter an integer.".
std::optional<int> ReadInteger(const QString& text, QString& prompt);

// `text` as an unsigned integer; otherwise none, and `prompt` is "Please enter a positive
// integer.".
std::optional<unsigned> ReadUnsigned(const QString& text, QString& prompt);

// Whether `text` holds at most `limit` characters; otherwise `prompt` is "Please enter no more
// than N characters.".
bool FitsLength(const QString& text, int limit, QString& prompt);

}  // namespace pellumar
