#include "widgets/sheets/CInputPage1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <utility>
#include <vector>

#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/InformationRows.h"
#include "core/engine/MediaInfo.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/CSubtitleChoice.h"
#include "widgets/sheets/StreamChooser.h"

namespace pellumar {

CInputPage1::CInputPage1(QWidget* parent) : CInputPage(parent)
{
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("sourcePath"));
    m_path->setReadOnly(true);
    m_list = new CInformationList(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_video = new QComboBox(this);
    m_video->setObjectName(QStringLiteral("videoStream"));
    m_audio = new QComboBox(this);
    m_audio->setObjectName(QStringLiteral("audioStream"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    layout->addWidget(m_path, 0, 1, 1, 3);
    layout->addWidget(m_list, 1, 0, 1, 4);
    layout->addWidget(new QLabel(QStringLiteral("Video:"), this), 2, 0);
    layout->addWidget(m_video, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Audio:"), this), 2, 2);
    layout->addWidget(m_audio, 2, 3);
    // Offered where there is more than one track to convert (Load enables it).
    m_allAudio = new QCheckBox(QStringLiteral("Convert all audio tracks"), this);
    m_allAudio->setObjectName(QStringLiteral("allAudioTracks"));
    m_allAudio->setToolTip(QStringLiteral(
        "Every audio track of the file is converted with the preset's audio settings, the "
        "chosen one first and marked as the default, each with its language and title. Only "
        "MKV, WebM, MP4 and MOV files hold several; other formats, the device formats and a "
        "replacement audio get the chosen track alone."));
    layout->addWidget(m_allAudio, 3, 2, 1, 2);
    m_subtitles = new CSubtitleChoice(this);
    layout->addWidget(m_subtitles, 4, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(1, 1);
}

void CInputPage1::Load()
{
    const ConversionItem& item = *Item();
    m_list->SetInfo(item.inputInfo);
    FillStreamChooser(m_video, item.inputInfo, KESTRUM_STREAM_VIDEO);
    FillStreamChooser(m_audio, item.inputInfo, KESTRUM_STREAM_AUDIO);
    m_allAudio->setChecked(item.allAudio);
    m_allAudio->setEnabled(item.inputInfo.AudioStreams().size() > 1);
    m_subtitles->Load(item.inputInfo, item.subtitles, item.burnSubtitles);
    m_path->setText(ToQString(item.inputPath));
    m_path->setCursorPosition(0);
    if (m_list->topLevelItemCount() > 0)
        m_list->scrollToItem(m_list->topLevelItem(0));
}

bool CInputPage1::Apply(QString&)
{
    // The run converts the streams the item selects; a chooser without entries keeps none.
    ConversionItem& item = *Item();
    if (m_video->count() > 0)
        item.inputInfo.SelectVideo(ChosenStream(m_video));
    if (m_audio->count() > 0)
        item.inputInfo.SelectAudio(ChosenStream(m_audio));
    // A file of one audio track leaves the item's choice as it is.
    if (m_allAudio->isEnabled())
        item.allAudio = m_allAudio->isChecked();
    // A file without subtitle streams leaves the item's choice as it is.
    if (m_subtitles->HasStreams()) {
        item.subtitles = m_subtitles->Subtitles();
        item.burnSubtitles = m_subtitles->Burn();
    }
    return true;
}

}  // namespace pellumar
