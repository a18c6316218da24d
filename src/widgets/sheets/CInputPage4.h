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

    // With the box ticked, inspects the path again into the copy; ticked without a path, the
    // replacement is on with no file.
    bool Apply(QString& prompt) override;

    // Takes `path` as the replacement audio when the engine finds audio in it and it is another
    // path than the current one (compared exactly: a name differing only in case is another
    // file); otherwise nothing changes. What "Browse..." does after its dialog.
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
