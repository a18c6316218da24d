#include "support/CliProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "support/TempDir.h"

namespace pellumar::test {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

namespace {

// Whether `link` (what a /proc/PID/fd entry reads) is a file without a name in `folder`: the
// kernel shows such a file as "FOLDER/#INODE (deleted)".
bool IsUnnamedFileIn(const std::string& link, const std::string& folder)
{
    const std::string prefix = folder + "/#";
    const std::string suffix = " (deleted)";
    if (link.size() <= prefix.size() + suffix.size() || link.rfind(prefix, 0) != 0 ||
        link.compare(link.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string inode =
        link.substr(prefix.size(), link.size() - prefix.size() - suffix.size());
    return std::all_of(inode.begin(), inode.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string OutputBeingWritten(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(".kestrum-part-", 0) == 0)
            return entry.path().string();
    }
    std::string real = fs::weakly_canonical(folder, error).string();
    if (error)
        return {};
    while (real.size() > 1 && real.back() == '/')
        real.pop_back();
    // Every process's open files: the engine may run in a program of its own.
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0])))
            continue;
        std::error_code gone;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", gone)) {
            std::error_code unread;
            const fs::path link = fs::read_symlink(fd.path(), unread);
            if (!unread && IsUnnamedFileIn(link.string(), real))
                return fd.path().string();
        }
    }
    return {};
}

bool HasPartFile(const std::string& folder)
{
    return !OutputBeingWritten(folder).empty();
}

bool MakesUnnamedFiles(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

QProcessEnvironment CliEnvironment(const TempDir& home,
                                   const std::vector<std::pair<QString, QString>>& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.File("data")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File("config")));
    env.remove("SLURM_ARRAY_TASK_ID");
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    return env;
}

void PrepareProgram(QProcess& process, const QString& program,
                    const std::vector<std::string>& arguments, const QProcessEnvironment& env,
                    const std::string& workDir)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    process.setProcessEnvironment(env);
    if (!workDir.empty())
        process.setWorkingDirectory(QString::fromStdString(workDir));
    process.setProgram(program);
    process.setArguments(list);
}

ProgramResult RunToEnd(QProcess& process, int timeoutMs)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << process.program().toStdString();
    ProgramResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

}  // namespace pellumar::test
