#include "core/catalog/PresetNameSet.h"

#include "core/base/FixedText.h"

namespace pellumar {

PresetNameSet::PresetNameSet(std::span<const std::string> names)
    : m_names(names.begin(), names.end())
{
}

std::string PresetNameSet::Claim(std::string_view wanted)
{
    const std::string name(CutUtf8(wanted, kMaxNameBytes));
    if (m_names.insert(name).second)
        return name;
    std::uint64_t number = 2;
    while (true) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        const std::string stem(CutUtf8(name, kMaxNameBytes - suffix.size()));
        // Numbers of one length share a stem; the key tells the lengths apart, since a name
        // cut for a longer number can be the whole of a shorter name.
        std::uint64_t& next = m_next[std::to_string(suffix.size()) + ':' + stem];
        if (next > number) {
            // Every number from `number` below `next` is taken for this stem: go on from there
            // (a longer number cuts the stem again).
            number = next;
            continue;
        }
        next = number + 1;
        std::string candidate = stem + suffix;
        if (m_names.insert(candidate).second)
            return candidate;
        ++number;
    }
}

bool PresetNameSet::Contains(std::string_view name) const
{
    return m_names.find(std::string(name)) != m_names.end();
}

}  // namespace pellumar
