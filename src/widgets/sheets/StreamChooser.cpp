#include "widgets/sheets/StreamChooser.h"

#include <QComboBox>

#include "core/engine/MediaInfo.h"

namespace pellumar {

void FillStreamChooser(QComboBox* chooser, const MediaInfo& info, int type)
{
    chooser->clear();
    const bool video = type == KESTRUM_STREAM_VIDEO;
    const QString kind = video ? QStringLiteral("Video") : QStringLiteral("Audio");
    for (const std::int16_t index : video ? info.VideoStreams() : info.AudioStreams())
        chooser->addItem(QStringLiteral("Stream #%1 %2").arg(index).arg(kind), int{index});
    const int selected = video ? info.SelectedVideoIndex() : info.SelectedAudioIndex();
    chooser->setCurrentIndex(chooser->findData(selected));
}

int ChosenStream(const QComboBox* chooser)
{
    return chooser->currentIndex() < 0 ? -1 : chooser->currentData().toInt();
}

}  // namespace pellumar
