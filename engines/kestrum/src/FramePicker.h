#pragma once

#include <array>
#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace kestrum {

// Puts a video stream's frames onto the frame rate of its encoder, choosing the same frames as
// FFmpeg's command-line tool does for "-r". Each frame is placed at its time counted in output
// frame slots and normally takes the next free slot. A frame's length in slots is its own
// duration rounded to whole slots, or, when that rounds to nothing, the stream's frame time (at
// most one slot). So the frame shown first is the one at the start.
class FramePicker {
public:
    enum class Timing {
        // Every slot gets a frame: a frame whose end falls more than 1.1 slots behind is
        // dropped, and one that leaves more than 1.1 slots empty is repeated to fill them (or,
        // after a gap, the frame before it is).
        Constant,
        // The same, but a first frame that comes half a slot or more after 0 starts the output
        // in its own slot instead of being repeated from slot 0 (the tool does so when the
        // picture is its input's only stream).
        ConstantLateStart,
        // For containers that keep every frame's time (Matroska, AVI, FLV, MPEG-TS, GIF, ...):
        // a frame whose end falls 0.6 slots or more behind is dropped, none is repeated, and a
        // frame after a gap keeps its own slot.
        Variable,
    };

    // `rate`: the output's frame rate; `sourceRate`: the stream's own, for frames too short to
    // fill a slot.
    FramePicker(AVRational rate, AVRational sourceRate, Timing timing);

    // What to encode for one frame: `previous` copies of the frame before it, then `current`
    // copies of this one, in the slots from `firstSlot` on.
    struct Copies {
        std::int64_t previous = 0;
        std::int64_t current = 0;
        std::int64_t firstSlot = 0;
    };

    // The next frame, at `pts` and lasting `duration` (0: not known), both in `timeBase`.
    Copies Take(std::int64_t pts, std::int64_t duration, AVRational timeBase);
    // At the end of the stream: copies of the last frame (as many as the recent gaps had).
    Copies Closing();

    // The time base in which slots are counted: one slot per output frame.
    AVRational SlotTimeBase() const { return m_slot; }

private:
    // `pts` in slots, with a fraction.
    double Slots(std::int64_t pts, AVRational timeBase) const;

    AVRational m_slot;
    double m_frameSlots = 1.0;  // a frame's length when its own duration says nothing
    Timing m_timing = Timing::Constant;
    std::int64_t m_next = 0;
    std::int64_t m_given = 0;  // copies given out so far
    // `previous` of the latest frames, newest first.
    std::array<std::int64_t, 3> m_recentPrevious{};
};

}  // namespace kestrum
