#include "core/input/MatchPattern.h"

#include <cstdint>
#include <vector>

namespace pellumar {

namespace {

constexpr char kDosStar = 26;
constexpr char kQuote = '`';

char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameChar(char a, char b)
{
    return Fold(a) == Fold(b);
}

bool InRange(char c, char low, char high)
{
    const auto u = [](char x) { return static_cast<unsigned char>(x); };
    const auto inside = [&](char x) { return u(x) >= u(low) && u(x) <= u(high); };
    if (inside(c))
        return true;
    // Letters compare regardless of case: try the other case of c as well.
    if (c >= 'a' && c <= 'z')
        return inside(static_cast<char>(c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z')
        return inside(static_cast<char>(c - 'A' + 'a'));
    return false;
}

// Matching with memoised states (pattern position, text position), so that patterns with many
// stars stay polynomial.
class Matcher {
public:
    Matcher(std::string_view pattern, std::string_view text)
        : m_pattern(pattern), m_text(text), m_width(text.size() + 1)
    {
    }

    bool Match(std::size_t p, std::size_t t)
    {
        std::uint8_t& state = Memo(p, t);
        if (state == kUnknown)
            state = Compute(p, t) ? kYes : kNo;
        return state == kYes;
    }

private:
    enum : std::uint8_t { kUnknown = 0, kNo = 1, kYes = 2 };

    std::uint8_t& Memo(std::size_t p, std::size_t t)
    {
        if (m_memo.empty())
            m_memo.assign((m_pattern.size() + 1) * m_width, kUnknown);
        return m_memo[p * m_width + t];
    }

    bool Compute(std::size_t p, std::size_t t)
    {
        const std::size_t n = m_text.size();
        if (p == m_pattern.size())
            return t == n;
        const char c = m_pattern[p];
        switch (c) {
            case '*':
                for (std::size_t k = n + 1; k-- > t;) {
                    if (Match(p + 1, k))
                        return true;
                }
                return false;
            case kDosStar: {
                const std::size_t dot = m_text.find('.', t);
                const std::size_t end = dot == std::string_view::npos ? n : dot;
                for (std::size_t k = end + 1; k-- > t;) {
                    if (Match(p + 1, k))
                        return true;
                }
                return false;
            }
            case '?':
                return t < n && Match(p + 1, t + 1);
            case '[':
                return MatchSet(p, t);
            case kQuote:
                return p + 1 < m_pattern.size() && t < n && SameChar(m_pattern[p + 1], m_text[t]) &&
                       Match(p + 2, t + 1);
            case '!':
                return p + 1 < m_pattern.size() && !Match(p + 1, t);
            default:
                return t < n && SameChar(c, m_text[t]) && Match(p + 1, t + 1);
        }
    }

    // The set starting at pattern position p ("["); on a match goes on after its "]".
    bool MatchSet(std::size_t p, std::size_t t)
    {
        std::size_t i = p + 1;
        bool negate = false;
        if (i < m_pattern.size() && m_pattern[i] == '!') {
            negate = true;
            ++i;
        }
        const bool haveChar = t < m_text.size();
        const char c = haveChar ? m_text[t] : '\0';
        bool found = false;
        // Reads one set member, honouring the quote; false at the end of the pattern.
        const auto next = [&](char& out) {
            if (i >= m_pattern.size())
                return false;
            if (m_pattern[i] == kQuote) {
                if (i + 1 >= m_pattern.size())
                    return false;
                out = m_pattern[i + 1];
                i += 2;
                return true;
            }
            out = m_pattern[i++];
            return true;
        };
        while (true) {
            if (i >= m_pattern.size())
                return false;  // no closing "]": never matches
            if (m_pattern[i] == ']')
                break;
            char low = 0;
            if (!next(low))
                return false;
            char high = low;
            if (i + 1 < m_pattern.size() && m_pattern[i] == '-' && m_pattern[i + 1] != ']') {
                ++i;
                if (!next(high))
                    return false;
            }
            if (haveChar && InRange(c, low, high))
                found = true;
        }
        if (!haveChar || found == negate)
            return false;
        return Match(i + 1, t + 1);
    }

    std::string_view m_pattern;
    std::string_view m_text;
    std::size_t m_width;
    std::vector<std::uint8_t> m_memo;
};

}  // namespace

bool MatchPattern(std::string_view pattern, std::string_view text)
{
    if (pattern.size() > kMaxPatternLength)
        return false;
    Matcher matcher(pattern, text);
    return matcher.Match(0, 0);
}

}  // namespace pellumar
