#include "support/RecordingProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

#include "support/TempDir.h"

namespace pellumar::test {

namespace {

// `text` as one word of the shell, in single quotes.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace

RecordingProgram::RecordingProgram(std::string path, std::string runsFolder)
    : m_path(std::move(path)), m_runsFolder(std::move(runsFolder))
{
    const QString runs = QString::fromStdString(m_runsFolder);
    const QString program = QString::fromStdString(m_path);
    QDir().mkpath(runs);
    QDir().mkpath(QFileInfo(program).absolutePath());
    const std::string script =
        "#!/bin/sh\n"
        "run=" +
        ShellQuoted(m_runsFolder) +
        "/run.$$\n"
        "printf '%s\\0' \"$@\" > \"$run.part\" && mv \"$run.part\" \"$run\"\n";
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(script.data(), static_cast<qint64>(script.size())) !=
            static_cast<qint64>(script.size()))
        throw std::runtime_error("cannot write " + m_path);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::vector<std::vector<std::string>> RecordingProgram::Runs() const
{
    std::vector<std::vector<std::string>> runs;
    const QStringList names =
        QDir(QString::fromStdString(m_runsFolder)).entryList({"run.*"}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (name.endsWith(".part"))
            continue;
        const std::string bytes = ReadAll(m_runsFolder + "/" + name.toStdString());
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end = bytes.find('\0'); end != std::string::npos;
             end = bytes.find('\0', start)) {
            arguments.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        runs.push_back(std::move(arguments));
    }
    return runs;
}

bool RecordingProgram::WaitForRuns(std::size_t count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (Runs().size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace pellumar::test
