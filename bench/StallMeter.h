#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

namespace pellumar::bench {

// Measures how long the event loop of the thread it lives on goes without turning: a timer
// fires every few milliseconds and each firing is stamped; a gap between two stamps far above
// the interval is a stall. A stall is the loop's own work or the thread waiting for a processor
// that other threads hold (on a loaded machine); each stamp also notes the thread's time spent
// waiting on a run queue (/proc/thread-self/schedstat), so that a gap less that wait is the
// loop's own work.
class StallMeter : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallMeter(int intervalMs = 5);

    // Starts a fresh measurement; the first stamp is taken now.
    void Start();
    // Ends it; the last stamp is taken now, so a stall that lasts until Stop counts.
    void Stop();

    // The longest gap between two stamps, in milliseconds.
    double LongestGapMs() const;
    // How many gaps were longer than `limitMs`.
    int GapsOver(double limitMs) const;
    // The same for each gap less the time the thread waited for a processor in it.
    double LongestBusyGapMs() const;
    int BusyGapsOver(double limitMs) const;
    // From Start to Stop, in seconds.
    double SpanSeconds() const;

private:
    void Stamp();

    // Gap `i` (from stamp i - 1 to stamp i) in ms, less the run-queue wait when `busyOnly`.
    double GapMs(std::size_t i, bool busyOnly) const;

    QTimer m_timer;
    std::vector<Clock::time_point> m_stamps;
    std::vector<double> m_waitedMs;  // the thread's run-queue wait so far, at each stamp
};

}  // namespace pellumar::bench
