#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace pellumar {

// The program's name as its message boxes are titled.
QString ProgramTitle();

// Keeps `box` at least as wide as its window title needs in a window frame (the title's text
// in a bold title font, with room for the frame's buttons), so that a box with a short text
// does not cut its title. Holds for the box's life, whatever texts and buttons are set later.
// Every message box of the program goes through it.
void FitTitle(QMessageBox& box);
// The width FitTitle keeps `box` at, at least.
int TitleWidth(const QMessageBox& box);

// Shows `text` as plain text (a file name is never read as markup) in a modal box titled with
// `title` (the program's name when empty), with an OK button. `owner` may be null.
void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                 const QString& title = {});

}  // namespace pellumar
