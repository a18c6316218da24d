#pragma once

#include <string>
#include <string_view>
#include <vector>

class QSettings;
class QString;

namespace pellumar {

// A most-recently-used list of texts with a fixed number of slots, slot 0 the most recent.
// An empty slot ends the meaningful part: Entries() stops there.
class RecentList {
public:
    enum class Compare {
        Bytes,  // exact byte comparison of the text as passed (file filters)
        Paths,  // texts made normalised absolute paths first, then compared exactly (folders)
    };

    RecentList(std::size_t slotCount, Compare compare);

    // Moves `text` to slot 0: an equal entry in slots 0 to n-2 moves up without duplication,
    // otherwise every entry moves down one slot and the last one falls off. An empty text is
    // ignored (it would end the list at once).
    void Add(std::string_view text);

    std::size_t Size() const { return m_slots.size(); }
    const std::string& Slot(std::size_t index) const { return m_slots.at(index); }
    void SetSlot(std::size_t index, std::string text) { m_slots.at(index) = std::move(text); }
    // The entries up to the first empty slot.
    std::vector<std::string> Entries() const;

    // Reads slot k from the value named "k+1" of `group`; a missing value leaves it empty.
    void Read(const QSettings& settings, const QString& group);
    // Removes `group` and writes every non-empty slot under its name.
    void Write(QSettings& settings, const QString& group) const;

private:
    bool Matches(const std::string& slot, const std::string& entry) const;

    std::vector<std::string> m_slots;
    Compare m_compare;
};

}  // namespace pellumar
