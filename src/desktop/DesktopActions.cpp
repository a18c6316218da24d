#include "desktop/DesktopActions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>
#include <utility>

namespace pellumar {

DesktopAfterRunActions::DesktopAfterRunActions()
    : m_launcher(&DesktopAfterRunActions::LaunchFileManager)
{
}

DesktopAfterRunActions::DesktopAfterRunActions(FolderLauncher launcher, PowerManager power)
    : m_launcher(std::move(launcher)), m_power(std::move(power))
{
}

bool DesktopAfterRunActions::OpenFolder(const std::string& folder)
{
    m_lastError.clear();
    if (folder.empty()) {
        m_lastError = "No output folder to open.";
        return false;
    }
    const QFileInfo info(QString::fromStdString(folder));
    if (!info.isDir()) {
        m_lastError = "The folder " + folder + " does not exist.";
        return false;
    }
    const QString path = info.absoluteFilePath();
    if (!m_launcher || !m_launcher(path)) {
        m_lastError = "Could not start the file manager for " + path.toStdString() + ".";
        return false;
    }
    return true;
}

bool DesktopAfterRunActions::PowerOff()
{
    const PowerOffResult result = m_power.PowerOff();
    m_lastError = result.error;
    return result.accepted;
}

bool DesktopAfterRunActions::LaunchFileManager(const QString& folder)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{folder});
}

}  // namespace pellumar
