#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellumar {

// The quoting of the engine's argument line. Tokens are separated by white space. A token is
// quoted when it is empty or holds white space, a double quote or a backslash: it is then put
// in double quotes with `\"` and `\\` standing for a quote and a backslash. Every other token
// stands as it is, so ordinary option lines read exactly as on a command line.

// `token` quoted when it needs it, else unchanged.
std::string QuoteArgument(std::string_view token);

// `path` always in double quotes, with quotes and backslashes inside escaped.
std::string QuotePath(std::string_view path);

// The tokens of `line`: white space separates tokens outside double quotes; inside them `\"`
// and `\\` stand for a quote and a backslash and any other character stands for itself.
// Quoted and unquoted parts that touch form one token ("a"b is ab). An unterminated quote
// runs to the end of the line.
std::vector<std::string> SplitArgumentLine(std::string_view line);

// The tokens quoted as needed and joined with single blanks; SplitArgumentLine of the result
// gives the tokens back unchanged.
std::string JoinArguments(const std::vector<std::string>& tokens);

}  // namespace pellumar
