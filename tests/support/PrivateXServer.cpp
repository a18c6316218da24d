#include "support/PrivateXServer.h"

#include <QStandardPaths>
#include <regex>

#include "support/Media.h"

namespace pellumar::test {

PrivateXServer::PrivateXServer(int width, int height)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xwininfo").isEmpty())
        return;
    const QString screen = QStringLiteral("%1x%2x24").arg(width).arg(height);
    // The server takes the first display number no other server holds and writes it to its
    // standard output once it accepts clients: tests starting servers at the same time never
    // meet on one display.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!m_server.waitForStarted(10000))
        return;
    QByteArray number;
    while (!number.contains('\n') && m_server.waitForReadyRead(30000))
        number += m_server.readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty() || number.toInt() < 0 || QByteArray::number(number.toInt()) != number) {
        m_server.kill();
        m_server.waitForFinished();
        return;
    }
    m_display = ":" + number.toStdString();
}

PrivateXServer::~PrivateXServer()
{
    m_windowManager.kill();
    m_windowManager.waitForFinished();
    m_server.kill();
    m_server.waitForFinished();
}

bool PrivateXServer::StartWindowManager()
{
    if (m_display.empty() || QStandardPaths::findExecutable("openbox").isEmpty() ||
        QStandardPaths::findExecutable("xprop").isEmpty())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(m_display));
    environment.remove("SESSION_MANAGER");
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start("openbox", {"--sm-disable"});
    if (!m_windowManager.waitForStarted(10000))
        return false;
    for (int i = 0; i < 200 && m_windowManager.state() == QProcess::Running; ++i) {
        if (Property(Root(), "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
            return true;
        m_windowManager.waitForFinished(50);
    }
    m_windowManager.kill();
    m_windowManager.waitForFinished();
    return false;
}

std::string PrivateXServer::Property(unsigned long window, const std::string& property) const
{
    std::string out;
    if (RunProgram("xprop", {"-display", m_display, "-id", std::to_string(window), property},
                   &out) != 0)
        return {};
    return out;
}

bool PrivateXServer::WaitForWindowOf(qint64 pid, int timeoutMs) const
{
    if (m_display.empty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        return false;
    // xdotool takes its display from the environment; --sync keeps it asking until a window
    // is there.
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(m_display));
    search.setProcessEnvironment(environment);
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)});
    if (!search.waitForFinished(timeoutMs)) {
        search.kill();
        search.waitForFinished();
        return false;
    }
    return search.exitStatus() == QProcess::NormalExit && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

unsigned long PrivateXServer::Root() const
{
    return Query("Window id: (0x[0-9a-f]+)", 16);
}

unsigned long PrivateXServer::Children() const
{
    return Query("([0-9]+) child", 10);
}

unsigned long PrivateXServer::Query(const char* pattern, int base) const
{
    std::string out;
    RunProgram("xwininfo", {"-root", "-children", "-display", m_display}, &out);
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(pattern)))
        return 0;
    return std::stoul(match[1].str(), nullptr, base);
}

}  // namespace pellumar::test
