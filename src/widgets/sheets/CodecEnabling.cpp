#include "widgets/sheets/CodecEnabling.h"

namespace pellumar {

CodecEnabling DecideCodecEnabling(bool carriesVideo, bool carriesAudio, bool videoDisabled,
                                  bool audioDisabled)
{
    const bool both = carriesVideo && carriesAudio;
    // A side the format does not carry cannot be disabled.
    videoDisabled = videoDisabled && carriesVideo;
    audioDisabled = audioDisabled && carriesAudio;
    CodecEnabling enabling;
    enabling.videoGroup = carriesVideo;
    enabling.videoControls = carriesVideo && !videoDisabled;
    enabling.audioGroup = carriesAudio && !videoDisabled;
    enabling.audioControls = enabling.audioGroup && !audioDisabled;
    enabling.disableVideoBox = (both && !audioDisabled) || videoDisabled;
    enabling.disableAudioBox = (both && !videoDisabled) || audioDisabled;
    return enabling;
}

}  // namespace pellumar
