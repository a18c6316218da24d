#pragma once

#include "widgets/sheets/CInputPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pellumar {

class CInformationList;
class CSubtitleChoice;

// The "Source" page of the settings sheet: the input's path, its Information list, the video
// and audio stream choosers, whether every audio track is converted, and the subtitle streams
// to keep or burn in. The streams chosen are stored in the copy, and they are the streams a
// run converts.
//
// Threads: GUI thread only.
class CInputPage1 : public CInputPage {
    Q_OBJECT

public:
    explicit CInputPage1(QWidget* parent = nullptr);

    bool Apply(QString& prompt) override;

    QLineEdit* PathEdit() const { return m_path; }
    CInformationList* InformationList() const { return m_list; }
    QComboBox* VideoChooser() const { return m_video; }
    QComboBox* AudioChooser() const { return m_audio; }
    CSubtitleChoice* SubtitleChoice() const { return m_subtitles; }
    QCheckBox* AllAudioCheck() const { return m_allAudio; }

protected:
    void Load() override;

private:
    QLineEdit* m_path = nullptr;
    CInformationList* m_list = nullptr;
    QComboBox* m_video = nullptr;
    QComboBox* m_audio = nullptr;
    CSubtitleChoice* m_subtitles = nullptr;
    QCheckBox* m_allAudio = nullptr;
};

}  // namespace pellumar
