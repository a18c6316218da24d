#include "FramePicker.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/mathematics.h>
}

namespace kestrum {

FramePicker::FramePicker(AVRational rate, AVRational sourceRate, Timing timing)
    : m_slot(av_inv_q(rate)), m_timing(timing)
{
    if (sourceRate.num > 0 && sourceRate.den > 0)
        m_frameSlots = std::min(1.0, av_q2d(rate) / av_q2d(sourceRate));
}

double FramePicker::Slots(std::int64_t pts, AVRational timeBase) const
{
    // Rescaled into a finer slot time base (as many extra bits as fit), so that the fraction
    // survives the integer rescale; then moved off exact midpoints, away from zero (0 counts
    // as below), so that rounding never depends on how the halves fall.
    AVRational fine = m_slot;
    const int extraBits = av_clip(29 - av_log2(static_cast<unsigned>(fine.den)), 0, 16);
    fine.den <<= extraBits;
    double slots = static_cast<double>(av_rescale_q(pts, timeBase, fine));
    slots /= static_cast<double>(1 << extraBits);
    slots += (slots > 0 ? 1.0 : -1.0) / static_cast<double>(1 << 17);
    return slots;
}

FramePicker::Copies FramePicker::Take(std::int64_t pts, std::int64_t duration, AVRational timeBase)
{
    double length = m_frameSlots;
    if (duration > 0) {
        const long whole = std::lrintf(
            static_cast<float>(static_cast<double>(duration) * av_q2d(timeBase) / av_q2d(m_slot)));
        if (whole > 0)
            length = static_cast<double>(whole);
    }
    // How far the frame lies from the next free slot, and where its end falls.
    double at = pts == AV_NOPTS_VALUE ? static_cast<double>(m_next) : Slots(pts, timeBase);
    double drift = at - static_cast<double>(m_next);
    double end = drift + length;
    // A frame that starts a little early but ends after the next slot starts takes that slot.
    if (drift < 0 && end > 0) {
        drift = 0;
        at = static_cast<double>(m_next);
    }
    if (m_timing == Timing::ConstantLateStart && m_given == 0 && drift >= 0.5) {
        end = length;
        drift = 0;
        m_next = std::llrint(at);
    }
    std::int64_t count = 1;
    std::int64_t previous = 0;
    if (m_timing == Timing::Variable) {
        if (end <= -0.6)
            count = 0;
        else if (end > 0.6)
            m_next = std::llrint(at);
    } else if (end < -1.1) {
        count = 0;
    } else if (end > 1.1) {
        count = std::llrintf(static_cast<float>(end));
        if (drift > 1.1)
            previous = std::llrintf(static_cast<float>(drift - 0.6));
    }
    previous = std::min(previous, count);
    m_recentPrevious = {previous, m_recentPrevious[0], m_recentPrevious[1]};
    Copies copies;
    copies.previous = previous;
    copies.current = count - previous;
    copies.firstSlot = m_next;
    m_next += count;
    m_given += count;
    return copies;
}

FramePicker::Copies FramePicker::Closing()
{
    // The middle one of the last three gaps: a stream that kept leaving gaps leaves one at its
    // end too.
    std::array<std::int64_t, 3> recent = m_recentPrevious;
    std::sort(recent.begin(), recent.end());
    Copies copies;
    copies.previous = recent[1];
    copies.firstSlot = m_next;
    m_next += copies.previous;
    m_given += copies.previous;
    return copies;
}

}  // namespace kestrum
