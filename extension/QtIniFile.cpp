#include "QtIniFile.h"

#include "QtIniValue.h"

namespace tobrelix {

namespace {

bool IsLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One logical line: where it starts in the data, how long it is, and where its first "="
// outside quotes stands (npos when it has none).
struct IniLine {
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t equals = std::string_view::npos;
};

// Reads the line that starts at or after `pos` and moves `pos` past it; false at the end of the
// data. As in Qt's reader, blanks and line ends before a line are skipped, a line ends at a line
// end or ";" outside quotes, a backslash takes the character after it (and a line end with it)
// into the line, and a ";" that starts a line makes it a comment to the line's end.
bool NextLine(std::string_view data, std::size_t& pos, IniLine& line)
{
    const std::size_t size = data.size();
    bool inQuotes = false;
    line.equals = std::string_view::npos;
    line.start = pos;
    while (line.start < size && IsLineSpace(data[line.start]))
        ++line.start;

    std::size_t i = line.start;
    while (i < size) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.equals == std::string_view::npos)
                line.equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == line.start + 1) {
                ++line.start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = data[i++];
                if (i < size &&
                    ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == line.start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsLineSpace(data[i]))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.length = i - line.start;
    return line.length > 0;
}

// The text without white space at both ends, as QByteArray::trimmed() takes it.
std::string_view Trimmed(std::string_view text)
{
    const char* space = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int HexDigits(std::string_view digits)
{
    int value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Whether an INI key, with Qt's key escapes ("%XX", "%UXXXX", "\" for "/"), names `key`, a
// name of ASCII letters.
bool KeyNames(std::string_view written, std::string_view key)
{
    std::size_t k = 0;
    std::size_t i = 0;
    while (i < written.size()) {
        int unit = static_cast<unsigned char>(written[i]);
        std::size_t used = 1;
        if (unit == '\\') {
            unit = '/';
        } else if (unit == '%' && i + 1 < written.size()) {
            const std::size_t digits = written[i + 1] == 'U' ? 4 : 2;
            const std::size_t first = i + 1 + (digits == 4 ? 1 : 0);
            const int value =
                first + digits <= written.size() ? HexDigits(written.substr(first, digits)) : -1;
            if (value >= 0) {
                unit = value;
                used = first + digits - i;
            }
        }
        if (k >= key.size() || unit != static_cast<unsigned char>(key[k]))
            return false;
        ++k;
        i += used;
    }
    return k == key.size();
}

}  // namespace

std::optional<std::string> ReadTopLevelValue(std::string_view data, std::string_view key)
{
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);

    std::optional<std::string_view> raw;
    bool topLevel = true;  // the lines before the first group belong to [General]
    std::size_t pos = 0;
    IniLine line;
    while (NextLine(data, pos, line)) {
        const std::string_view text = data.substr(line.start, line.length);
        if (text[0] == '[') {
            const std::size_t close = text.find(']');
            const std::string_view name = Trimmed(
                text.substr(1, (close == std::string_view::npos ? text.size() : close) - 1));
            topLevel = EqualsIgnoringCase(name, "general");
            continue;
        }
        if (!topLevel || line.equals == std::string_view::npos)
            continue;
        const std::size_t equals = line.equals - line.start;
        if (KeyNames(Trimmed(text.substr(0, equals)), key))
            raw = text.substr(equals + 1);
    }
    if (!raw)
        return std::nullopt;
    return IniValueText(*raw);
}

}  // namespace tobrelix
