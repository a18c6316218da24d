#include "widgets/shell/CFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

namespace pellumar {

namespace {

// `folder` when it exists, else its nearest existing parent, else the home folder.
QString NearestExistingFolder(const QString& folder)
{
    if (!folder.isEmpty()) {
        QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        while (!path.isEmpty()) {
            if (QFileInfo(path).isDir())
                return path;
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    return QDir::homePath();
}

}  // namespace

CFolderPicker::CFolderPicker(QString title, QWidget* owner, QString initialFolder)
    : m_title(std::move(title)), m_owner(owner), m_initialFolder(std::move(initialFolder))
{
}

bool CFolderPicker::Run()
{
    QFileDialog dialog(m_owner, m_title, NearestExistingFolder(m_initialFolder));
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
