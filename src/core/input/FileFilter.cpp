#include "core/input/FileFilter.h"

#include <algorithm>

#include "core/input/MatchPattern.h"

namespace pellumar {

namespace {

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view path)
{
    return std::any_of(patterns.begin(), patterns.end(),
                       [path](const std::string& pattern) { return MatchPattern(pattern, path); });
}

}  // namespace

std::vector<std::string> SplitPatternList(std::string_view list)
{
    if (list.size() > CFileFilter::kMaxListLength) {
        // Keep whole patterns only: a cut pattern would match files nobody asked for.
        const bool cutAtSeparator = list[CFileFilter::kMaxListLength] == ';';
        list = list.substr(0, CFileFilter::kMaxListLength);
        if (!cutAtSeparator) {
            const std::size_t last = list.rfind(';');
            list = last == std::string_view::npos ? std::string_view() : list.substr(0, last);
        }
    }
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > start)
            patterns.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

CFileFilter::CFileFilter(std::string_view includeList, std::string_view excludeList)
    : m_includeAll(includeList.empty() || includeList == "*"),
      m_include(SplitPatternList(includeList)),
      m_exclude(SplitPatternList(excludeList))
{
}

bool CFileFilter::Rejects(std::string_view path) const
{
    if (!m_includeAll && !AnyMatches(m_include, path))
        return true;
    return AnyMatches(m_exclude, path);
}

}  // namespace pellumar
