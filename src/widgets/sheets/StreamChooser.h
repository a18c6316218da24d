#pragma once

class QComboBox;

namespace pellumar {

class MediaInfo;

// A stream chooser of the settings pages: one entry "Stream #N Video" (or "Audio") for each
// stream of that type in `info`, N being the stream's position among all streams, the stream
// index as the entry's data; the entry of the selected stream is chosen, none when nothing of
// that type is selected. `type` is KESTRUM_STREAM_AUDIO or KESTRUM_STREAM_VIDEO.
void FillStreamChooser(QComboBox* chooser, const MediaInfo& info, int type);

// The stream index of the chosen entry, -1 for none.
int ChosenStream(const QComboBox* chooser);

}  // namespace pellumar
