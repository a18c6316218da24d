#include "core/engine/BatchProgress.h"

#include <algorithm>
#include <cmath>

namespace pellumar {

BatchProgress::BatchProgress(const std::vector<std::int64_t>& durationsMs)
    : m_estimate(durationsMs), m_items(durationsMs.size())
{
}

bool BatchProgress::Valid(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_items.size();
}

void BatchProgress::Start(double now)
{
    m_holds = 0;
    m_heldSeconds = 0;
    m_estimate.Start(now);
}

double BatchProgress::Clock(double now) const
{
    const double held = m_holds > 0 ? m_heldSince : now;
    return held - m_heldSeconds;
}

void BatchProgress::Hold(double now)
{
    if (m_holds++ == 0)
        m_heldSince = now;
}

void BatchProgress::Resume(double now)
{
    if (m_holds == 0)
        return;
    if (--m_holds == 0)
        m_heldSeconds += std::max(0.0, now - m_heldSince);
}

std::optional<double> BatchProgress::SecondsLeft(double now) const
{
    return m_estimate.SecondsLeft(Clock(now));
}

bool BatchProgress::IsRunning(int index) const
{
    return Valid(index) && m_items[static_cast<std::size_t>(index)].running;
}

bool BatchProgress::IsFinished(int index) const
{
    return Valid(index) && m_items[static_cast<std::size_t>(index)].finished;
}

void BatchProgress::Started(int index)
{
    if (!Valid(index))
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.running || item.finished)
        return;
    item.running = true;
    ++m_running;
}

void BatchProgress::Total(int index, std::int64_t milliseconds)
{
    if (!Valid(index))
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    item.totalMs = std::max<std::int64_t>(0, milliseconds);
    item.positionMs = 0;
}

void BatchProgress::Position(int index, std::int64_t milliseconds, double now)
{
    if (!Valid(index))
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.finished)
        return;
    item.positionMs = std::max<std::int64_t>(0, milliseconds);
    if (item.totalMs > 0)
        m_estimate.Progress(
            index, static_cast<double>(item.positionMs) / static_cast<double>(item.totalMs),
            Clock(now));
}

void BatchProgress::Finished(int index, bool converted)
{
    if (!Valid(index))
        return;
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.finished)
        return;
    if (item.running) {
        item.running = false;
        --m_running;
    }
    item.finished = true;
    ++m_finished;
    m_estimate.Finished(index, converted);
}

int BatchProgress::Percent() const
{
    // A hair above the exact value, so that a batch done in thirds shows 100 and not 99.
    return std::clamp(static_cast<int>(std::floor(m_estimate.DoneFraction() * 100.0 + 1e-9)), 0,
                      100);
}

int BatchProgress::ItemPercent(int index) const
{
    if (!Valid(index))
        return 0;
    const Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.totalMs <= 0)
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(item.positionMs * 100 / item.totalMs, 0, 100));
}

}  // namespace pellumar
