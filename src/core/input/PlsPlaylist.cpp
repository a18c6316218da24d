#include "core/input/PlsPlaylist.h"

#include <map>

#include <QFileInfo>

#include "core/base/IntegerFormat.h"
#include "core/input/IniFile.h"
#include "core/input/PlaylistText.h"
#include "core/shell/FileIo.h"

namespace pellumar {

namespace {

constexpr std::string_view kSection = "Playlist";

// The entry number of a key "File<n>" (any case, n written without leading zeros), or 0.
int FileKeyNumber(std::string_view key)
{
    if (key.size() < 5 || !EqualsIgnoreCase(key.substr(0, 4), "file") || key[4] == '0')
        return 0;
    int number = 0;
    for (char c : key.substr(4)) {
        if (c < '0' || c > '9' || number > 100'000'000)
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

bool CPlsPlaylist::Load(const std::string& path)
{
    std::string bytes;
    if (!ReadRegularFile(path, bytes))
        return false;
    const IniFile ini(bytes);
    const auto count = ini.Value(kSection, "NumberOfEntries");
    if (!count)
        return false;
    std::int32_t number[1] = {0};
    ScanIntegers(*count, "%d", number);

    // Walk the keys that exist rather than every number up to the count, so that a huge count
    // costs nothing; the first key of a number wins.
    std::map<int, std::string> files;
    for (auto& [key, value] : ini.Entries(kSection)) {
        const int n = FileKeyNumber(key);
        if (n >= 1 && n <= number[0])
            files.emplace(n, std::move(value));
    }
    for (auto& [n, value] : files) {
        if (!value.empty())
            m_entries.push_back(std::move(value));
    }
    return true;
}

WriteResult CPlsPlaylist::Save(const std::string& path) const
{
    std::string bytes;
    // The other sections of a file being replaced are kept; something that cannot be read (or
    // must not be touched) in the way is refused.
    std::string why;
    if (QFileInfo::exists(QString::fromStdString(path)) && !ReadRegularFile(path, bytes, &why))
        return {why};
    IniFile ini(bytes);
    ini.RemoveSection(kSection);
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("NumberOfEntries", std::to_string(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        entries.emplace_back("File" + std::to_string(i + 1), m_entries[i]);
    ini.AppendSection(kSection, entries);
    return WriteFileAtomically(path, ini.Bytes());
}

}  // namespace pellumar
