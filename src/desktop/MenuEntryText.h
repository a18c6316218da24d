#pragma once

#include <string>
#include <string_view>

namespace pellumar {

// Texts of the file managers' own entry formats, written so that a folder name with blanks,
// quotes, backslashes, "%" or non-ASCII letters reaches the program unchanged.

// A value of a desktop-entry or key file: backslash, newline, tab and carriage return escaped,
// and a leading blank kept ("\s").
std::string KeyFileValue(std::string_view text);

// One argument of a desktop entry's Exec line, before KeyFileValue: always in double quotes,
// with '"', '`', '$' and '\' escaped by a backslash and '%' doubled (a field code starts with it).
std::string DesktopExecArgument(std::string_view argument);

// One argument of a Nemo action's Exec line, before KeyFileValue. Nemo first replaces its tokens
// (%F, %U, %P, %f, %N, ...) and "%%" by "%", stopping at the first "%" that starts no token, then
// splits the line like a shell (g_shell_parse_argv). So the argument is in single quotes, with
// each single quote written as '\'' and every "%" doubled.
std::string NemoExecArgument(std::string_view argument);

}  // namespace pellumar
