#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellumar {

// A small INI document kept as its lines, so that what it does not touch stays byte for byte.
// Section and key names compare without regard to ASCII case; names and values are trimmed of
// white space. Lookups use the first section and the first key of a name, as INI readers do.
class IniFile {
public:
    // Takes the bytes of a file; lines end at LF (a CR before it goes with it).
    explicit IniFile(std::string_view bytes = {});

    // The value of `key` in `section`, or nothing when either is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Every key = value line of the first section named `section`, in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Removes every section named `section` with all its lines.
    void RemoveSection(std::string_view section);
    // Appends a section with the given keys at the end ("[name]", then "key=value" lines).
    void AppendSection(std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& entries);

    // The document with every line ending in CR LF.
    std::string Bytes() const;

private:
    // The name of a "[name]" line, or nothing for other lines.
    static std::optional<std::string_view> SectionName(std::string_view line);

    std::vector<std::string> m_lines;
};

}  // namespace pellumar
