#pragma once

namespace pellumar {

// Which parts of the codec controls can be used.
struct CodecEnabling {
    bool videoGroup = false;     // the Video group box
    bool videoControls = false;  // its labels, codec list, value lists and editable fields
    bool audioGroup = false;     // the Audio group box
    bool audioControls = false;  // its labels and lists
    bool disableVideoBox = false;
    bool disableAudioBox = false;

    friend bool operator==(const CodecEnabling&, const CodecEnabling&) = default;
};

// The enabling of the codec controls from what the format carries and the two "Disable" boxes.
// The Video group stands whenever the format carries video, its controls only while video is
// not disabled. The Audio group stands while the format carries audio and video is not
// disabled, its controls only while audio is not disabled either. Each "Disable" box can be
// checked only for a format that carries both kinds and while the other box is clear, so at
// most one of them gets checked; a box that is checked all the same (a stored preset may
// disable both sides, or the only one) stays enabled so that it can be cleared. A disabled bit
// of a side the format does not carry counts for nothing.
CodecEnabling DecideCodecEnabling(bool carriesVideo, bool carriesAudio, bool videoDisabled,
                                  bool audioDisabled);

}  // namespace pellumar
