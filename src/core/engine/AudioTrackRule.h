#pragma once

namespace pellumar {

class OutputFormat;

// Whether an item of `format` that wants every audio track asks the engine for them: not in the
// Devices category, whose players take one track even where the container (MP4) holds several.
// The engine itself converts the chosen track alone where the container holds one (AVI, MP3,
// ...) and says so.
bool AsksForAllAudioTracks(const OutputFormat& format);

}  // namespace pellumar
