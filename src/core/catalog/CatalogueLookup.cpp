/*
 * Finds a name in a list of display names and, when no single one fits, ranks the similar ones.
 * LookupName makes an exact pass, then a case-folded pass in which Folded and EditDistance also
 * collect candidates. FormatNames and PresetNames build such lists in catalogue order, so an index
 * found there fits the sequence the names came from.
 */
#include "core/catalog/CatalogueLookup.h"

#include <algorithm>

#include "core/catalog/MediaCatalogue.h"

namespace pellumar {

namespace {

std::string Folded(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // After round i, row[j] is the distance from the first i characters of a to the first j of b,
    // so one row replaces the full table.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the cell is overwritten, because it is the diagonal of the next column.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

NameLookup LookupName(const std::vector<std::string>& names, std::string_view wanted)
{
    NameLookup result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            result.index = static_cast<int>(i);
            return result;
        }
    }
    const std::string folded = Folded(wanted);
    int caseMatch = -1;
    int caseMatches = 0;
    std::vector<std::pair<std::size_t, std::size_t>> near;  // (distance, index)
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = Folded(names[i]);
        if (name == folded) {
            caseMatch = static_cast<int>(i);
            ++caseMatches;
        }
        const std::size_t distance = EditDistance(name, folded);
        // An empty text is found in every string, hence the check on the wanted one.
        const bool contains = !folded.empty() && (name.find(folded) != std::string::npos ||
                                                  folded.find(name) != std::string::npos);
        // Short names still get 2 edits; 12 letters allow 4.
        if (contains || distance <= std::max<std::size_t>(2, folded.size() / 3))
            near.emplace_back(contains ? 0 : distance, i);
    }
    // With both "Auto" and "AUTO" listed, "auto" counts 2 and stays undecided.
    if (caseMatches == 1) {
        result.index = caseMatch;
        return result;
    }
    // Equal distances keep list order.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, index] : near) {
        if (result.closeMatches.size() == 8)
            break;
        result.closeMatches.push_back(names[index]);
    }
    return result;
}

std::vector<std::string> FormatNames(const MediaCatalogue& catalogue)
{
    std::vector<std::string> names;
    for (const OutputFormat* format : catalogue.Formats())
        names.emplace_back(format->DisplayName());
    return names;
}

std::vector<std::string> PresetNames(const OutputFormat& format)
{
    std::vector<std::string> names;
    for (const auto& preset : format.Presets())
        names.push_back(preset->settings().name.str());
    return names;
}

}  // namespace pellumar
