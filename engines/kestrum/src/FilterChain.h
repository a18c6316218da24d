#pragma once

#include <string>
#include <vector>

#include "EncoderChoice.h"
#include "JobOptions.h"
#include "StreamFacts.h"

namespace kestrum {

// A chain of filters between a stream's decoder and its encoder, as its steps in order. Each
// step is the filter-graph text of one filter, or of a few that belong together (a turn's
// "hflip,vflip", the GIF palette's small labelled graph).
using FilterChain = std::vector<std::string>;

// The video steps: the job's range cut out (trim: from its start, for its duration counted
// from the first frame kept) and moved back by its start (setpts), the picture turned as the
// source asks, the job's crop margins taken off the shown picture, scaled to the target's size
// (bicubic), and then either the palette per frame for GIF or the target's pixel format. The
// range always comes first and the crop before the scale. An HDR source going into fewer than
// 10 bits is tone mapped to BT.709 SDR after the scale (ToneMapSteps), which then sets the
// target's pixel format. The frame rate is not the filters' business: FramePicker puts the
// frames that leave them onto the target's rate.
FilterChain VideoChain(const JobOptions& job, const VideoSource& source, const VideoTarget& target);

// The audio steps: the job's range cut out and started at 0 (atrim, asetpts); without a range,
// a stream that starts late (`startsLate`: a replacement track put on with an offset) gets
// silence before it (aresample with async); then always the target's sample rate (aresample)
// and its sample format and channel layout (aformat), even when the source has them already.
// A track's loudness gain (`gain`) comes after the range and the silence, before the resampling
// (LoudnessStep).
FilterChain AudioChain(const JobOptions& job, bool startsLate, const AudioTarget& target,
                       const TrackGain* gain = nullptr);

// The step that applies `gain`: a plain volume change when the source's true peak stays at or
// under `ceiling` with it, else loudnorm's dynamic mode aiming at the source's loudness plus the
// gain, fed the measured figures, which holds the true peak at the ceiling.
std::string LoudnessStep(const TrackGain& gain, double ceiling);

// The chain as one filter-graph text ("a,b,c"); empty for no steps.
std::string ChainText(const FilterChain& chain);

}  // namespace kestrum
