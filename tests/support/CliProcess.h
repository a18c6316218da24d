#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace pellumar::test {

class TempDir;

// What a program run by a test said and how it ended.
struct ProgramResult {
    int status = -1;  // its exit status; -1 when it did not end normally in time
    std::string out;
    std::string err;
};

// `text` cut at its line ends (the ends dropped).
std::vector<std::string> Lines(const std::string& text);

// The output the conversion engine is writing into `folder`, as a path its size can be read
// through: its hidden part file, or, where the engine writes a file without a name (O_TMPFILE),
// "/proc/PID/fd/N" of the process that holds it open. Empty when there is none.
std::string OutputBeingWritten(const std::string& folder);

// Whether the conversion engine is writing an output into `folder` (OutputBeingWritten).
bool HasPartFile(const std::string& folder);

// Whether the file system of `folder` can hold files without a name (O_TMPFILE), which the
// engine writes its outputs to: a run killed there leaves no part file behind.
bool MakesUnnamedFiles(const std::string& folder);

// The environment the command line runs in under a test: this process's, with settings and
// presets in `home` (XDG_CONFIG_HOME and XDG_DATA_HOME), without SLURM_ARRAY_TASK_ID (tests run
// as a cluster's task must not pick an item of a plan), and with `extra` on top.
QProcessEnvironment CliEnvironment(const TempDir& home,
                                   const std::vector<std::pair<QString, QString>>& extra = {});

// Sets `process` up to run `program` with `arguments` in `workDir` (the test's own folder when
// empty) and `env`. Not started.
void PrepareProgram(QProcess& process, const QString& program,
                    const std::vector<std::string>& arguments, const QProcessEnvironment& env,
                    const std::string& workDir = {});

// Starts the prepared `process` with nothing on its standard input and waits for it to end (a
// failed expectation after `timeoutMs`).
ProgramResult RunToEnd(QProcess& process, int timeoutMs = 240000);

}  // namespace pellumar::test
