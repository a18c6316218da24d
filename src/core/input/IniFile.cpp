#include "core/input/IniFile.h"

#include "core/input/PlaylistText.h"

namespace pellumar {

IniFile::IniFile(std::string_view bytes)
{
    for (std::string_view line : SplitPlaylistLines(bytes))
        m_lines.emplace_back(line);
}

std::optional<std::string_view> IniFile::SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    bool inSection = false;
    bool seen = false;
    for (const std::string& line : m_lines) {
        if (const auto name = SectionName(line)) {
            if (seen && inSection)
                break;  // only the first section of the name counts
            inSection = EqualsIgnoreCase(*name, section);
            seen = seen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const std::string_view text = TrimLeft(line);
        if (text.empty() || text.front() == ';')
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        entries.emplace_back(std::string(Trim(text.substr(0, equals))),
                             std::string(Trim(text.substr(equals + 1))));
    }
    return entries;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    for (auto& [name, value] : Entries(section)) {
        if (EqualsIgnoreCase(name, key))
            return value;
    }
    return std::nullopt;
}

void IniFile::RemoveSection(std::string_view section)
{
    std::vector<std::string> kept;
    bool inSection = false;
    for (std::string& line : m_lines) {
        if (const auto name = SectionName(line))
            inSection = EqualsIgnoreCase(*name, section);
        if (!inSection)
            kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
}

void IniFile::AppendSection(std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& entries)
{
    m_lines.push_back("[" + std::string(section) + "]");
    for (const auto& [key, value] : entries)
        m_lines.push_back(key + "=" + value);
}

std::string IniFile::Bytes() const
{
    std::string bytes;
    for (const std::string& line : m_lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace pellumar
