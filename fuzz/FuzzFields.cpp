#include "FuzzFields.h"

#include <cstring>

namespace pellumar::fuzz {

std::string_view InputText(const std::uint8_t* data, std::size_t size)
{
    return size == 0 ? std::string_view()
                     : std::string_view(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> SplitFields(std::string_view input)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t nul = input.find('\0', start);
        if (nul == std::string_view::npos) {
            fields.emplace_back(input.substr(start));
            return fields;
        }
        fields.emplace_back(input.substr(start, nul - start));
        start = nul + 1;
    }
}

std::pair<std::string_view, std::string_view> SplitTwo(std::string_view input)
{
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, nul), input.substr(nul + 1)};
}

std::uint8_t FieldReader::Byte()
{
    if (m_rest.empty())
        return 0;
    const auto byte = static_cast<std::uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return byte;
}

std::int32_t FieldReader::Int32()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | Byte();
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

std::string FieldReader::Text()
{
    const std::size_t nul = m_rest.find('\0');
    const std::size_t length = nul == std::string_view::npos ? m_rest.size() : nul;
    std::string text(m_rest.substr(0, length));
    m_rest.remove_prefix(nul == std::string_view::npos ? length : length + 1);
    return text;
}

}  // namespace pellumar::fuzz
