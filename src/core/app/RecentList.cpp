#include "core/app/RecentList.h"

#include <QDir>
#include <QSettings>
#include <algorithm>

#include "core/app/SettingsText.h"
#include "core/base/PathText.h"

namespace pellumar {

namespace {

std::string NormalisedAbsolutePath(std::string_view path)
{
    const QString text = ToQString(path);
    return QDir::cleanPath(QDir::current().absoluteFilePath(text)).toStdString();
}

// Slot k is stored under the name "k+1".
QString SlotKey(const QString& group, std::size_t k)
{
    return group + QLatin1Char('/') + QString::number(k + 1);
}

}  // namespace

bool RecentList::Matches(const std::string& slot, const std::string& entry) const
{
    if (m_compare == Compare::Bytes || slot.empty())
        return slot == entry;
    return NormalisedAbsolutePath(slot) == entry;
}

RecentList::RecentList(std::size_t slotCount, Compare compare)
    : m_slots(slotCount), m_compare(compare)
{
}

void RecentList::Add(std::string_view text)
{
    if (text.empty() || m_slots.empty())
        return;
    const std::string entry =
        m_compare == Compare::Paths ? NormalisedAbsolutePath(text) : std::string(text);
    const std::size_t n = m_slots.size();
    std::size_t found = n - 1;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (Matches(m_slots[i], entry)) {
            found = i;
            break;
        }
    }
    for (std::size_t k = found; k > 0; --k)
        m_slots[k] = std::move(m_slots[k - 1]);
    m_slots[0] = entry;
}

std::vector<std::string> RecentList::Entries() const
{
    std::vector<std::string> entries;
    for (const std::string& slot : m_slots) {
        if (slot.empty())
            break;
        entries.push_back(slot);
    }
    return entries;
}

void RecentList::Read(const QSettings& settings, const QString& group)
{
    for (std::size_t k = 0; k < m_slots.size(); ++k)
        m_slots[k] = ReadSettingsText(settings, SlotKey(group, k)).toStdString();
}

void RecentList::Write(QSettings& settings, const QString& group) const
{
    // Rewritten only when it differs from the stored list, for the reason WriteSettingsValue
    // gives.
    RecentList stored(m_slots.size(), m_compare);
    stored.Read(settings, group);
    settings.beginGroup(group);
    const qsizetype storedKeys = settings.childKeys().size();
    settings.endGroup();
    const auto filled = std::count_if(m_slots.begin(), m_slots.end(),
                                      [](const std::string& slot) { return !slot.empty(); });
    if (stored.m_slots == m_slots && storedKeys == filled)
        return;
    settings.remove(group);
    for (std::size_t k = 0; k < m_slots.size(); ++k) {
        if (!m_slots[k].empty())
            settings.setValue(SlotKey(group, k), QString::fromStdString(m_slots[k]));
    }
}

}  // namespace pellumar
