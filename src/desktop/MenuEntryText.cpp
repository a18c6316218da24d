#include "desktop/MenuEntryText.h"

namespace pellumar {

std::string KeyFileValue(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            case ' ':
                // Readers strip the blanks around a value; a leading one must be escaped.
                value += i == 0 ? "\\s" : " ";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string DesktopExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

std::string NemoExecArgument(std::string_view argument)
{
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else if (c == '%')
            quoted += "%%";
        else
            quoted += c;
    }
    return quoted + '\'';
}

}  // namespace pellumar
