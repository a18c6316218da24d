#include "StallMeter.h"

#include <algorithm>
#include <cstdio>

namespace pellumar::bench {

namespace {

double Ms(StallMeter::Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// The calling thread's time spent waiting on a run queue, in ms; 0 when the kernel does not
// tell.
double RunQueueWaitMs()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (file == nullptr)
        return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? static_cast<double>(waiting) / 1e6 : 0;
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
    m_waitedMs.clear();
    m_stamps.reserve(1 << 16);
    m_waitedMs.reserve(1 << 16);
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
    m_waitedMs.push_back(RunQueueWaitMs());
}

double StallMeter::GapMs(std::size_t i, bool busyOnly) const
{
    const double gap = Ms(m_stamps[i] - m_stamps[i - 1]);
    return busyOnly ? std::max(0.0, gap - (m_waitedMs[i] - m_waitedMs[i - 1])) : gap;
}

double StallMeter::LongestGapMs() const
{
    double longest = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        longest = std::max(longest, GapMs(i, false));
    return longest;
}

int StallMeter::GapsOver(double limitMs) const
{
    int count = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        count += GapMs(i, false) > limitMs ? 1 : 0;
    return count;
}

double StallMeter::LongestBusyGapMs() const
{
    double longest = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        longest = std::max(longest, GapMs(i, true));
    return longest;
}

int StallMeter::BusyGapsOver(double limitMs) const
{
    int count = 0;
    for (std::size_t i = 1; i < m_stamps.size(); ++i)
        count += GapMs(i, true) > limitMs ? 1 : 0;
    return count;
}

double StallMeter::SpanSeconds() const
{
    if (m_stamps.size() < 2)
        return 0;
    return Ms(m_stamps.back() - m_stamps.front()) / 1000.0;
}

}  // namespace pellumar::bench
