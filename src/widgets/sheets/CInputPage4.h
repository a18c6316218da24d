#pragma once

#include "widgets/sheets/CInputPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pellumar {

class CInformationList;
class ConverterApp;

// The "Audio" page of the settings sheet: whether another file's audio replaces the input's,
// that file (chosen with "Browse..."), its Information list and its audio stream chooser. The
// stream chosen is stored in the copy and is the one a run converts.
//
// Threads: GUI thread only.
class CInputPage4 : public CInputPage {
    Q_OBJECT

public:
    CInputPage4(ConverterApp& app, QWidget* parent = nullptr);

    bool Apply(QString& prompt) override;

    // Takes `path` as the replacement audio when the engine finds audio in it and it is another
    // file than the current one; otherwise nothing changes. What "Browse..." does after its
    // dialog.
    void ChooseFile(const QString& path);

    QCheckBox* ReplaceBox() const { return m_replace; }
    QLineEdit* PathEdit() const { return m_path; }
    QPushButton* BrowseButton() const { return m_browse; }
    CInformationList* InformationList() const { return m_list; }
    QComboBox* StreamChooser() const { return m_stream; }

protected:
    void Load() override;

private:
    void UpdateEnabling();
    void Browse();

    ConverterApp& m_app;
    QCheckBox* m_replace = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    CInformationList* m_list = nullptr;
    QComboBox* m_stream = nullptr;
};

}  // namespace pellumar
