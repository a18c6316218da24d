#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

namespace pellumar::bench {

// Measures how long the event loop of the thread it lives on goes without turning: a timer
// fires every few milliseconds and each firing is stamped; a gap between two stamps far above
// the interval is a stall (the loop was busy with one long piece of work).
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
    // From Start to Stop, in seconds.
    double SpanSeconds() const;

private:
    void Stamp();

    QTimer m_timer;
    std::vector<Clock::time_point> m_stamps;
};

}  // namespace pellumar::bench
