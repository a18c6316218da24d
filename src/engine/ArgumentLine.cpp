/*
 * Turns a list of tokens into one argument line and back. JoinArguments quotes through
 * QuoteArgument and QuotePath, and SplitArgumentLine undoes exactly those escapes, so the writing
 * and the reading side have to change together.
 */
#include "engine/ArgumentLine.h"

namespace pellumar {

namespace {

// NeedsQuotes and SplitArgumentLine share this test: a character that separates tokens must also
// force quotes, or a joined token would come apart when split.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool NeedsQuotes(std::string_view token)
{
    if (token.empty())
        return true;
    for (char c : token) {
        if (IsSpace(c) || c == '"' || c == '\\')
            return true;
    }
    return false;
}

}  // namespace

// A name such as a"b becomes "a\"b"; the reserve covers the two outer quotes, and escapes may grow
// the string further.
std::string QuotePath(std::string_view path)
{
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted += '"';
    for (char c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string QuoteArgument(std::string_view token)
{
    return NeedsQuotes(token) ? QuotePath(token) : std::string(token);
}

std::vector<std::string> SplitArgumentLine(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::string token;
        bool quoted = false;
        // Stops at white space outside quotes, so -i "a b" gives the tokens -i and a b.
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '"') {
                    // The closing quote ends only the quoted part, not the token; text that
                    // follows directly is still added to it.
                    quoted = false;
                } else if (c == '\\' && i + 1 < line.size() &&
                           (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token += line[++i];
                } else {
                    token += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (IsSpace(c)) {
                break;
            } else {
                token += c;
            }
        }
        // Reached for "" too, so an empty quoted token is kept as an empty string.
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string JoinArguments(const std::vector<std::string>& tokens)
{
    std::string line;
    for (const std::string& token : tokens) {
        // True only before the first token, because an empty token is written as "" and never
        // leaves the line empty.
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(token);
    }
    return line;
}

}  // namespace pellumar
