#include "QtIniValue.h"

#include <cstdint>
#include <utility>

#include "Utf8.h"

namespace tobrelix {

namespace {

// The escapes that stand for one character: the character after the backslash, and the one
// it stands for.
constexpr std::pair<char, char> kSimpleEscapes[] = {
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'},  {'t', '\t'},
    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'},
};

// The character `code` stands for after a backslash, or 0 when it is no simple escape.
char SimpleEscape(char code)
{
    for (const auto& [letter, character] : kSimpleEscapes) {
        if (letter == code)
            return character;
    }
    return 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int OctalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// Drops the blanks and tabs at the end of `text`, but none before `limit`.
void ChopTrailingBlanks(std::string& text, std::size_t limit)
{
    while (text.size() > limit && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
}

// Reads the escapes and quotes of one value, in the states of Qt's reader: blanks are skipped
// at the start and after a closing quote, and the blanks dropped at the end of an unquoted value
// are only those after the last escape.
class ValueReader {
public:
    explicit ValueReader(std::string_view raw) : m_raw(raw) {}

    // The text; empty for a list (an unquoted comma) or an escaped surrogate.
    std::optional<std::string> Read()
    {
        State state = State::SkipBlanks;
        for (;;) {
            switch (state) {
                case State::SkipBlanks:
                    while (m_i < m_raw.size() && (m_raw[m_i] == ' ' || m_raw[m_i] == '\t'))
                        ++m_i;
                    state = State::Normal;
                    break;
                case State::Normal:
                    state = Normal();
                    break;
                case State::Hex:
                    state = Digits(HexValue, 4);
                    break;
                case State::Octal:
                    state = Digits(OctalValue, 3);
                    break;
                case State::End:
                    return m_text;
                case State::Refused:
                    return std::nullopt;
            }
        }
    }

private:
    enum class State { SkipBlanks, Normal, Hex, Octal, End, Refused };

    // Plain text, quotes and escapes up to the next change of state.
    State Normal()
    {
        std::size_t chopLimit = m_text.size();
        while (m_i < m_raw.size()) {
            const char c = m_raw[m_i];
            if (c == '\\') {
                if (++m_i >= m_raw.size())
                    return State::End;
                if (const std::optional<State> next = Escape())
                    return *next;
                chopLimit = m_text.size();
            } else if (c == '"') {
                ++m_i;
                m_quoted = true;
                m_inQuotes = !m_inQuotes;
                if (!m_inQuotes)
                    return State::SkipBlanks;
            } else if (c == ',' && !m_inQuotes) {
                return State::Refused;  // a list of texts, not one
            } else {
                std::size_t end = m_i + 1;
                while (end < m_raw.size() && m_raw[end] != '\\' && m_raw[end] != '"' &&
                       m_raw[end] != ',')
                    ++end;
                m_text.append(m_raw.substr(m_i, end - m_i));
                m_i = end;
            }
        }
        if (!m_quoted)
            ChopTrailingBlanks(m_text, chopLimit);
        return State::End;
    }

    // The character after a backslash: the state to go on in, or none to go on with the text.
    std::optional<State> Escape()
    {
        const char code = m_raw[m_i++];
        if (const char simple = SimpleEscape(code); simple != 0) {
            m_text += simple;
            return State::Normal;
        }
        if (code == 'x') {
            m_escape = 0;
            if (m_i >= m_raw.size())
                return State::End;
            if (HexValue(m_raw[m_i]) >= 0)
                return State::Hex;
        } else if (OctalValue(code) >= 0) {
            m_escape = static_cast<std::uint16_t>(OctalValue(code));
            return State::Octal;
        } else if (code == '\n' || code == '\r') {
            // A line end after a backslash joins the lines; "\r\n" and "\n\r" count as one.
            if (m_i < m_raw.size() && (m_raw[m_i] == '\n' || m_raw[m_i] == '\r') &&
                m_raw[m_i] != code)
                ++m_i;
        }
        // Any other character after a backslash is dropped with it.
        return std::nullopt;
    }

    // The digits of a hex or octal escape, as many as follow: one UTF-16 code unit.
    State Digits(int (*value)(char), int bits)
    {
        for (; m_i < m_raw.size() && value(m_raw[m_i]) >= 0; ++m_i)
            m_escape = static_cast<std::uint16_t>((m_escape << bits) + value(m_raw[m_i]));
        if (!AppendUtf16Unit(m_text, m_escape))
            return State::Refused;
        return m_i < m_raw.size() ? State::Normal : State::End;
    }

    const std::string_view m_raw;
    std::size_t m_i = 0;
    std::string m_text;
    bool m_inQuotes = false;
    bool m_quoted = false;  // a quote was met: no blanks are dropped at the end
    std::uint16_t m_escape = 0;
};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// How many arguments Qt's reader finds in "@Rect(...)", "@Size(...)" and "@Point(...)" from the
// opening parenthesis at `open`: one per blank and one per closing parenthesis.
int TypedArgumentCount(std::string_view text, std::size_t open)
{
    int count = 0;
    for (std::size_t k = open + 1; k < text.size(); ++k) {
        if (text[k] == ' ' || text[k] == ')')
            ++count;
    }
    return count;
}

// Qt's typed forms of a value that starts with "@": the text they stand for, or empty when the
// value is another type.
std::optional<std::string> TypedFormText(const std::string& text)
{
    if (text.empty() || text[0] != '@')
        return text;
    if (text.back() == ')') {
        if (StartsWith(text, "@String("))
            return text.substr(8, text.size() - 9);
        if (StartsWith(text, "@ByteArray(") || StartsWith(text, "@Variant(") ||
            StartsWith(text, "@DateTime(") || text == "@Invalid()")
            return std::nullopt;
        if ((StartsWith(text, "@Rect(") && TypedArgumentCount(text, 5) == 4) ||
            (StartsWith(text, "@Size(") && TypedArgumentCount(text, 5) == 2) ||
            (StartsWith(text, "@Point(") && TypedArgumentCount(text, 6) == 2))
            return std::nullopt;
    }
    if (StartsWith(text, "@@"))
        return text.substr(1);
    return text;
}

}  // namespace

std::optional<std::string> IniValueText(std::string_view raw)
{
    std::optional<std::string> text = ValueReader(raw).Read();
    if (!text || !IsUtf8(*text))
        return std::nullopt;
    return TypedFormText(*text);
}

}  // namespace tobrelix
