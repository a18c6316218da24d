#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellumar {

// A file filter: an include list and an exclude list of MatchPattern patterns separated by
// ";". Patterns are taken as written (blanks belong to them); empty pieces are skipped. A list
// longer than kMaxListLength keeps only the patterns that end within that length.
class CFileFilter {
public:
    static constexpr std::size_t kMaxListLength = 1023;

    CFileFilter(std::string_view includeList, std::string_view excludeList);

    // True when `path` (the full path, matched as a whole) is to be skipped: an include list
    // other than empty or "*" must have a matching pattern, and no exclude pattern may match.
    bool Rejects(std::string_view path) const;

private:
    bool m_includeAll;
    std::vector<std::string> m_include;
    std::vector<std::string> m_exclude;
};

// The patterns of a ";"-separated list, after the length limit, without empty pieces.
std::vector<std::string> SplitPatternList(std::string_view list);

}  // namespace pellumar
