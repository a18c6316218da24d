#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pellumar {

// Largest prefix of `text` that fits in `maxBytes` bytes without splitting a UTF-8 sequence.
constexpr std::string_view CutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so that the cut lands on a character start.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A NUL-terminated text field of N bytes, as the preset records keep their names and keys:
// at most N-1 bytes of UTF-8, longer texts are cut at a character boundary.
template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kCapacity = N - 1;

    constexpr FixedText() = default;
    constexpr FixedText(const char* text) { assign(text); }
    constexpr FixedText(std::string_view text) { assign(text); }
    FixedText(const std::string& text) { assign(text); }

    constexpr void assign(std::string_view text)
    {
        const std::string_view cut = CutUtf8(text, kCapacity);
        std::size_t i = 0;
        for (; i < cut.size(); ++i)
            m_text[i] = cut[i];
        for (; i < N; ++i)
            m_text[i] = '\0';
    }

    constexpr std::string_view view() const { return std::string_view(m_text); }
    std::string str() const { return std::string(view()); }
    constexpr const char* c_str() const { return m_text; }
    constexpr bool empty() const { return m_text[0] == '\0'; }

    friend constexpr bool operator==(const FixedText& a, const FixedText& b)
    {
        return a.view() == b.view();
    }

private:
    char m_text[N] = {};
};

}  // namespace pellumar
