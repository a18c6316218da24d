#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellumar {

// The time a batch still needs. Each item weighs its media duration; the speed is learned from
// the batch itself: the weight done (finished items in full, running ones by their progress)
// over the time since the batch started, so items converted at once count together. An item
// that fails or is skipped leaves the batch with whatever it had not done. A running item's
// progress is as of its last report; between reports it is carried on at the item's own pace
// since its first report (for at most kCarryOnSeconds, so that a stalled item is not taken
// for a moving one), so that the items reported a moment ago do not make the batch look slower
// than it is. The time left is never less than what the running item that needs longest still
// needs at its own pace: at the end of a batch the last items run alone.
// Times are seconds on any steady clock. Not thread-safe; a pure value. Both front ends show
// the time left of their runs with it.
class BatchEstimate {
public:
    // Item durations in milliseconds; an item without one (0 or less) weighs as the mean of
    // the others, or one second when none has a duration.
    explicit BatchEstimate(const std::vector<std::int64_t>& durationsMs);

    static constexpr double kCarryOnSeconds = 0.5;

    void Start(double now) { m_start = now; }
    // How much of item `index` is done at `now`, from 0 to 1 (held to that range).
    void Progress(int index, double fraction, double now);
    // Item `index` ended: converted items count in full, others keep only the part done.
    void Finished(int index, bool converted);

    // Seconds left; empty until some weight is done after some time has passed.
    std::optional<double> SecondsLeft(double now) const;
    // The part of the batch that is done or dropped, from 0 to 1.
    double DoneFraction() const;

    // "H:MM:SS" of whole seconds, rounded up so that a batch never shows 0:00:00 left early;
    // a negative time shows as 0:00:00.
    static std::string FormatSecondsLeft(double seconds);

private:
    struct Item {
        double weight = 0;
        double fraction = 0;  // as last reported
        bool finished = false;
        double reportedAt = -1;  // the last report's time; negative: none yet
        double firstAt = 0;      // the first report's time and fraction
        double firstFraction = 0;
        double pace = 0;  // fraction per second since the first report
    };

    // The item's part done at `now`: as reported, carried on while it runs.
    static double FractionAt(const Item& item, double now);
    double DoneWeight(double now) const;
    double RemainingWeight(double now) const;

    std::vector<Item> m_items;
    double m_start = 0;
};

}  // namespace pellumar
