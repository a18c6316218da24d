#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace pellumar {

class CCodecPanel;
class Preset;

// "Preset Settings": the name and the codec settings of one preset (see CCodecPanel), shown
// when the dialog is made. OK writes them into the preset: the name as typed (its first 63
// bytes of UTF-8 at most, cut before a character that would not fit whole), the flags cleared
// (a favourite mark too: the list that owns the preset sets it again), then the codec settings
// of the sides the format carries, each side either its disabled bit (its codec and values
// kept) or the chosen codec and values. The dialog never refuses its input; Cancel leaves the
// preset as it was.
//
// Threads: GUI thread only.
class CPresetDialog : public QDialog {
    Q_OBJECT

public:
    // `preset` must outlive the dialog.
    CPresetDialog(Preset& preset, QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* NameEdit() const { return m_name; }
    CCodecPanel* Panel() const { return m_panel; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    Preset& m_preset;
    QLineEdit* m_name = nullptr;
    CCodecPanel* m_panel = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace pellumar
