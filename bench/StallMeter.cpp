#include "StallMeter.h"

#include <algorithm>

namespace pellumar::bench {

namespace {

double Ms(StallMeter::Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

StallMeter::StallMeter(int intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::Stamp);
}

void StallMeter::Start()
{
    m_stamps.clear();
    m_stamps.reserve(1 << 16);
    Stamp();
    m_timer.start();
}

void StallMeter::Stop()
{
    m_timer.stop();
    Stamp();
}

void StallMeter::Stamp()
{
    m_stamps.push_back(Clock::now());
}

double StallMeter::LongestGapMs() const
{
    double longest = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        longest = std::max(longest, Ms(m_stamps[i] - m_stamps[i - 1]));
    return longest;
}

int StallMeter::GapsOver(double limitMs) const
{
    int count = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        count += Ms(m_stamps[i] - m_stamps[i - 1]) > limitMs ? 1 : 0;
    return count;
}

double StallMeter::SpanSeconds() const
{
    if (m_stamps.size() < 2)
        return 0;
    return Ms(m_stamps.back() - m_stamps.front()) / 1000.0;
}

}  // namespace pellumar::bench
