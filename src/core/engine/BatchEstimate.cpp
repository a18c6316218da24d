#include "core/engine/BatchEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellumar {

BatchEstimate::BatchEstimate(const std::vector<std::int64_t>& durationsMs)
{
    double known = 0;
    int count = 0;
    for (const std::int64_t ms : durationsMs) {
        if (ms > 0) {
            known += static_cast<double>(ms);
            ++count;
        }
    }
    const double fallback = count > 0 ? known / count : 1000.0;
    for (const std::int64_t ms : durationsMs)
        m_items.push_back(Item{ms > 0 ? static_cast<double>(ms) : fallback, 0, false});
}

void BatchEstimate::Progress(int index, double fraction)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (!item.finished)
        item.fraction = std::clamp(fraction, 0.0, 1.0);
}

void BatchEstimate::Finished(int index, bool converted)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.finished = true;
    if (converted)
        item.fraction = 1;
}

double BatchEstimate::DoneWeight() const
{
    double done = 0;
    for (const Item& item : m_items)
        done += item.weight * item.fraction;
    return done;
}

double BatchEstimate::RemainingWeight() const
{
    double remaining = 0;
    for (const Item& item : m_items) {
        if (!item.finished)
            remaining += item.weight * (1 - item.fraction);
    }
    return remaining;
}

std::optional<double> BatchEstimate::SecondsLeft(double now) const
{
    const double elapsed = now - m_start;
    const double done = DoneWeight();
    if (elapsed <= 0 || done <= 0)
        return std::nullopt;
    return RemainingWeight() * elapsed / done;
}

double BatchEstimate::DoneFraction() const
{
    double total = 0;
    for (const Item& item : m_items)
        total += item.weight;
    return total > 0 ? 1 - RemainingWeight() / total : 1;
}

std::string BatchEstimate::FormatSecondsLeft(double seconds)
{
    const auto total = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
    return text;
}

}  // namespace pellumar
