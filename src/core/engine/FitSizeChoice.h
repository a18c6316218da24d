#pragma once

namespace pellumar {

class Preset;

// Whether an output of `preset` can have the whole range fitted into a size: it has a bit rate
// to choose. GIF pictures and lossless or plain PCM sound (WAV, FLAC, ALAC) code to a size of
// their own, as does ADPCM with its single rate.
bool CanFitIntoSize(const Preset& preset);

}  // namespace pellumar
