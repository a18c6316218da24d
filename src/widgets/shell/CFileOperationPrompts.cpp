#include "widgets/shell/CFileOperationPrompts.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/base/PathText.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {

namespace {

// A Yes/No question with `text` over `informative`; true for Yes. `yesByDefault` chooses the
// button that Enter presses.
bool Ask(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& informative,
         bool yesByDefault)
{
    QMessageBox box(icon, ProgramTitle(), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

CFileOperationPrompts::CFileOperationPrompts(QWidget* owner) : m_owner(owner) {}

QWidget* CFileOperationPrompts::Owner() const
{
    return m_owner != nullptr ? m_owner->window() : nullptr;
}

bool CFileOperationPrompts::ConfirmDelete(const std::string& path, bool toTrash)
{
    const QFileInfo file(ToQString(path));
    const QString where = QStringLiteral("Folder: %1").arg(file.path());
    if (toTrash) {
        return Ask(Owner(), QMessageBox::Question,
                   QStringLiteral("Do you want to move \"%1\" to the trash?").arg(file.fileName()),
                   where, true);
    }
    // Deleting for good cannot be undone: Enter answers No.
    return Ask(Owner(), QMessageBox::Warning,
               QStringLiteral("Do you want to delete \"%1\" for good?").arg(file.fileName()),
               where + QStringLiteral("\nThe file cannot be restored afterwards."), false);
}

bool CFileOperationPrompts::ConfirmReplace(const std::string& existing)
{
    const QFileInfo file(ToQString(existing));
    return Ask(
        Owner(), QMessageBox::Warning,
        QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(file.fileName()),
        QStringLiteral("Folder: %1").arg(file.path()), false);
}

void CFileOperationPrompts::ShowError(const std::string& text)
{
    ShowMessage(Owner(), QMessageBox::Warning, QString::fromStdString(text));
}

}  // namespace pellumar
