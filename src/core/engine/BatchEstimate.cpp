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

void BatchEstimate::Progress(int index, double fraction, double now)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.finished)
        return;
    item.fraction = std::clamp(fraction, 0.0, 1.0);
    if (item.reportedAt < 0) {
        item.firstAt = now;
        item.firstFraction = item.fraction;
    } else if (now > item.firstAt) {
        item.pace = std::max(0.0, (item.fraction - item.firstFraction) / (now - item.firstAt));
    }
    item.reportedAt = now;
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

double BatchEstimate::FractionAt(const Item& item, double now)
{
    if (item.finished || item.reportedAt < 0)
        return item.fraction;
    const double since = std::clamp(now - item.reportedAt, 0.0, kCarryOnSeconds);
    return std::min(1.0, item.fraction + item.pace * since);
}

double BatchEstimate::DoneWeight(double now) const
{
    double done = 0;
    for (const Item& item : m_items)
        done += item.weight * FractionAt(item, now);
    return done;
}

double BatchEstimate::RemainingWeight(double now) const
{
    double remaining = 0;
    for (const Item& item : m_items) {
        if (!item.finished)
            remaining += item.weight * (1 - FractionAt(item, now));
    }
    return remaining;
}

std::optional<double> BatchEstimate::SecondsLeft(double now) const
{
    const double elapsed = now - m_start;
    const double done = DoneWeight(now);
    if (elapsed <= 0 || done <= 0)
        return std::nullopt;
    // No sooner than the running item that needs longest at its own pace: at a batch's end the
    // last items run alone, slower than the batch went while every worker was busy.
    double longest = 0;
    for (const Item& item : m_items) {
        if (!item.finished && item.pace > 0)
            longest = std::max(longest, (1 - FractionAt(item, now)) / item.pace);
    }
    return std::max(longest, RemainingWeight(now) * elapsed / done);
}

double BatchEstimate::DoneFraction() const
{
    // As reported: what the progress bar shows never runs ahead of the engine.
    double total = 0;
    double remaining = 0;
    for (const Item& item : m_items) {
        total += item.weight;
        if (!item.finished)
            remaining += item.weight * (1 - item.fraction);
    }
    return total > 0 ? 1 - remaining / total : 1;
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
