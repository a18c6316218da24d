#pragma once

#include <string>

namespace pellumar {

class Preset;

// The three description texts of a preset; a side without a codec has an empty text.
struct PresetDescription {
    std::string format;  // the format's description, such as "MP4"
    std::string video;   // "MPEG4, Size=Auto, Frame Rate=25 fps, Bit Rate=2500 kbps"
    std::string audio;   // "AAC, Channels=Stereo, Sample Rate=44100, Bit Rate=128 kbps"
};

// The name, with the frame size when the preset has video and a size ("DV Small\t320 x 240"
// when tabbed, "DV Small (320 x 240)" otherwise); empty when the preset has no codec at all.
std::string PresetDisplayText(const Preset& preset, bool tabbed);

PresetDescription DescribeSettings(const Preset& preset);

// "MP3; Audio: MP3, Channels=Auto, Sample Rate=Auto, Bit Rate=128 kbps" and the like.
std::string SettingsSummary(const Preset& preset);

}  // namespace pellumar
