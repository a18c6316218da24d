#pragma once

#include <QDialog>

#include "core/engine/RunObserver.h"

namespace pellumar {

// "Confirm File Overwrite": asks whether an existing output may be replaced, with the five
// answers of the run's overwrite rule. Closing the dialog answers Cancel. Used on the
// user-interface thread, modal over the wizard.
class COverwriteDialog : public QDialog {
    Q_OBJECT

public:
    COverwriteDialog(const QString& fileName, QWidget* parent = nullptr);

    // Runs the dialog and returns the answer.
    OverwriteAnswer Ask();
    OverwriteAnswer Answer() const { return m_answer; }

private:
    void Choose(OverwriteAnswer answer);

    OverwriteAnswer m_answer = OverwriteAnswer::Cancel;
};

}  // namespace pellumar
