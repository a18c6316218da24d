#pragma once

namespace pellumar {

class Preset;
struct AudioStreamValues;
struct EngineOptions;
struct VideoStreamValues;

// Copies the settings of `preset`, resolved by its format against the source streams (see
// OutputFormat::FillSettings), into `options`: only values greater than 0 are set, a side the
// format does not carry, or that the preset disables, is switched off, and the format's fixed
// pixel format is asked for.
void ApplyPresetToOptions(EngineOptions& options, const Preset& preset,
                          const VideoStreamValues* video, const AudioStreamValues* audio);

}  // namespace pellumar
