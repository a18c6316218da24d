/*
 * Runs a message box on the stack with exec(), so ShowMessage returns only once the user has
 * closed it.
 */
#include "widgets/ui/MessageBoxes.h"

#include "core/base/AppIdentity.h"
#include "core/base/PathText.h"

namespace pellumar {

QString ProgramTitle()
{
    return ToQString(kPlainTitle);
}

void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, ProgramTitle(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace pellumar
