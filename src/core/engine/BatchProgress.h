#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/engine/BatchEstimate.h"

namespace pellumar {

// Where a batch run stands, from its reports: which items run and which are finished, each
// running item's own part done (its position over its total), the whole batch's part done
// weighted by the items' durations, and the time left (BatchEstimate). What the window shows
// of the whole batch.
//
// The batch's clock can be held while the run waits for the user (the overwrite question):
// the time held counts as no time at all, so the time left neither grows while the question
// waits nor drops back when it is answered. Times are seconds on any steady clock. A pure value,
// fed on one thread; reports for indexes outside the batch are ignored.
class BatchProgress {
public:
    // The items' durations in ms (see BatchEstimate for items without one).
    explicit BatchProgress(const std::vector<std::int64_t>& durationsMs);

    void Start(double now);
    void Started(int index);
    // The item's length as the engine counts its positions; 0 or less: unknown.
    void Total(int index, std::int64_t milliseconds);
    // The item's position as reported at `now`.
    void Position(int index, std::int64_t milliseconds, double now);
    // The item's state is final; `converted` counts it in full.
    void Finished(int index, bool converted);

    int Count() const { return static_cast<int>(m_items.size()); }
    int RunningCount() const { return m_running; }
    int FinishedCount() const { return m_finished; }
    bool IsRunning(int index) const;
    bool IsFinished(int index) const;
    // The batch's part done or dropped, as a whole percentage rounded down (0 to 100).
    int Percent() const;
    double DoneFraction() const { return m_estimate.DoneFraction(); }
    // The item's own part done, as a whole percentage rounded down; 0 without a known total.
    int ItemPercent(int index) const;
    std::optional<double> SecondsLeft(double now) const;

    // Stops the batch's clock at `now` until Resume; holds may nest (each Hold needs its
    // Resume). Reports meanwhile count as made at the moment the clock was held.
    void Hold(double now);
    void Resume(double now);
    bool Held() const { return m_holds > 0; }

private:
    struct Item {
        bool running = false;
        bool finished = false;
        std::int64_t totalMs = 0;
        std::int64_t positionMs = 0;
    };

    bool Valid(int index) const;
    // `now` on the batch's own clock: without the time held.
    double Clock(double now) const;

    BatchEstimate m_estimate;
    std::vector<Item> m_items;
    int m_running = 0;
    int m_finished = 0;
    int m_holds = 0;
    double m_heldSince = 0;    // while m_holds > 0
    double m_heldSeconds = 0;  // the holds that have ended
};

}  // namespace pellumar
