#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace pellumar::test {

// A one-node Slurm cluster of the test's own on this machine, without systemd: munged (with
// --force, its key and socket in a temporary folder), `slurmctld -D` and `slurmd -D` with a
// slurm.conf in that folder (proctrack/linuxproc, task/none, no accounting, the daemons on free
// ports of 127.0.0.1, the node one or two CPUs, as many as the machine has). Runs as root or as
// a normal user (the daemons then run as that user and so do the jobs).
//
// Every daemon is ended by its process id when the object goes, whatever way the test leaves
// (a failed assertion included), after the cluster's jobs are cancelled; each is also made to
// die with the test process (PR_SET_PDEATHSIG), should that end without unwinding. Main thread.
class SlurmCluster {
public:
    SlurmCluster();
    ~SlurmCluster();
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    // Starts the daemons and waits until the node takes jobs. False with `error` (the daemons'
    // last log lines) when the cluster does not come up; whatever started is ended again.
    bool Start(std::string& error);
    // Cancels the jobs and ends the daemons (each by its process id). Safe to call twice.
    void Stop();

    // `base` with what Slurm's clients (sbatch, squeue, scancel, sinfo) need to find the cluster.
    QProcessEnvironment ClientEnvironment(QProcessEnvironment base) const;
    // Runs a client with ClientEnvironment(); its exit status (-1 when it did not end in
    // `timeoutMs`) and standard output; standard error goes to `err` when given.
    int Client(const QString& program, const QStringList& arguments, std::string* out = nullptr,
               std::string* err = nullptr, int timeoutMs = 60000) const;

    // Waits until no job of the cluster is pending or running; false after `timeoutMs`.
    bool WaitForIdle(int timeoutMs) const;

    std::string Folder() const { return m_dir.path().toStdString(); }

private:
    bool StartDaemon(const QString& program, const QStringList& arguments, std::string& error);
    bool WriteConfig(std::string& error);
    std::string LogTails() const;

    QTemporaryDir m_dir;
    QString m_config;
    QString m_mungeSocket;
    std::vector<std::unique_ptr<QProcess>> m_daemons;  // in start order
};

}  // namespace pellumar::test
