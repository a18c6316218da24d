#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace pellumar {

// The program's name as its message boxes are titled.
QString ProgramTitle();

// Shows `text` as plain text (a file name is never read as markup) in a modal box titled with
// the program's name, with an OK button. `owner` may be null.
void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text);

}  // namespace pellumar
