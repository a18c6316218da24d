#include "widgets/shell/CFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "widgets/shell/DialogPlaces.h"

namespace pellumar {

CFolderPicker::CFolderPicker(QString title, QWidget* owner, QString initialFolder)
    : m_title(std::move(title)), m_owner(owner), m_initialFolder(std::move(initialFolder))
{
}

bool CFolderPicker::Run()
{
    // Without a folder of the caller's, where the user was last (as the file dialogs start).
    const QString start = m_initialFolder.isEmpty() ? DialogPlaces::LastPlace() : m_initialFolder;
    QFileDialog dialog(m_owner, m_title, NearestExistingFolder(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    m_path = QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
    return true;
}

}  // namespace pellumar
