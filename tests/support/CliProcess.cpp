#include "support/CliProcess.h"

#include <gtest/gtest.h>

#include <QStringList>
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

bool HasPartFile(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind(".kestrum-part-", 0) == 0)
            return true;
    }
    return false;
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
