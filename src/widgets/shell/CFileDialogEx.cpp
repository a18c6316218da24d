#include "widgets/shell/CFileDialogEx.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

#include "widgets/shell/DialogPlaces.h"

namespace pellumar {

CFileDialogEx::CFileDialogEx(Mode mode, QWidget* owner) : m_mode(mode), m_owner(owner) {}

void CFileDialogEx::SetDefaultExtension(const QString& extension)
{
    m_extension = extension;
    while (m_extension.startsWith(QLatin1Char('.')))
        m_extension.remove(0, 1);
}

QString CFileDialogEx::StartFolder() const
{
    if (m_fileName.contains(QLatin1Char('/')) && !QDir::isRelativePath(m_fileName)) {
        const QFileInfo folder(QFileInfo(m_fileName).path());
        if (folder.isDir())
            return QDir::cleanPath(folder.absoluteFilePath());
    }
    if (!m_initialFolder.isEmpty())
        return NearestExistingFolder(m_initialFolder);
    return NearestExistingFolder(DialogPlaces::LastPlace());
}

bool CFileDialogEx::Run()
{
    const QString folder = StartFolder();
    // A path shown at opening leaves its name in the name field; the folder is the start folder
    // (its own, or the nearest one that still exists).
    const QString name =
        m_fileName.contains(QLatin1Char('/')) ? QFileInfo(m_fileName).fileName() : m_fileName;

    QFileDialog dialog(m_owner, m_title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setModal(true);
    if (m_mode == Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    dialog.setDefaultSuffix(m_extension);
    if (!m_nameFilters.isEmpty()) {
        dialog.setNameFilters(m_nameFilters);
        const int index = std::clamp(m_filterIndex, 0, static_cast<int>(m_nameFilters.size()) - 1);
        dialog.selectNameFilter(m_nameFilters.at(index));
    }
    if (!name.isEmpty())
        dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    QStringList paths;
    for (const QString& chosen : dialog.selectedFiles()) {
        if (chosen.isEmpty())
            continue;
        QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
        if (m_mode == Mode::Save && !m_extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + m_extension;
        paths.push_back(path);
    }
    if (paths.isEmpty())
        return false;
    if (m_mode == Mode::Save)
        paths = QStringList{paths.first()};
    m_paths = paths;
    DialogPlaces::Remember(QFileInfo(paths.first()).path());
    const qsizetype filter = m_nameFilters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0)
        m_filterIndex = static_cast<int>(filter);
    return true;
}

}  // namespace pellumar
