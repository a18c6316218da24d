#include "widgets/shell/CFileDialogEx.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

namespace pellumar {

CFileDialogEx::CFileDialogEx(Mode mode, QWidget* owner) : m_mode(mode), m_owner(owner) {}

void CFileDialogEx::SetDefaultExtension(const QString& extension)
{
    m_extension = extension;
    while (m_extension.startsWith(QLatin1Char('.')))
        m_extension.remove(0, 1);
}

bool CFileDialogEx::Run()
{
    QString folder = m_initialFolder;
    QString name = m_fileName;
    if (!name.isEmpty()) {
        const QFileInfo info(name);
        if (name.contains(QLatin1Char('/')) && info.dir().exists()) {
            folder = info.absolutePath();
            name = info.fileName();
        }
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();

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
    const qsizetype filter = m_nameFilters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0)
        m_filterIndex = static_cast<int>(filter);
    return true;
}

}  // namespace pellumar
