#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellumar {

// The time a batch still needs. Each item weighs its media duration; the speed is learned from
// the batch itself: the weight done (finished items in full, running ones by their progress)
// over the time since the batch started, so items converted at once count together. An item
// that fails or is skipped leaves the batch with whatever it had not done.
// Times are seconds on any steady clock. Not thread-safe; a pure value. Both front ends show
// the time left of their runs with it.
class BatchEstimate {
public:
    // Item durations in milliseconds; an item without one (0 or less) weighs as the mean of
    // the others, or one second when none has a duration.
    explicit BatchEstimate(const std::vector<std::int64_t>& durationsMs);

    void Start(double now) { m_start = now; }
    // How much of item `index` is done, from 0 to 1 (held to that range).
    void Progress(int index, double fraction);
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
        double fraction = 0;
        bool finished = false;
    };

    double DoneWeight() const;
    double RemainingWeight() const;

    std::vector<Item> m_items;
    double m_start = 0;
};

}  // namespace pellumar
