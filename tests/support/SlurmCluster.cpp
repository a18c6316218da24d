#include "support/SlurmCluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace pellumar::test {

namespace {

// `count` ports of 127.0.0.1 that nothing listens on: each is bound once by the system's choice,
// all at the same time so that they differ, and released for the daemons.
std::vector<int> FreePorts(int count)
{
    std::vector<int> sockets;
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0)
                close(fd);
            break;
        }
        sockets.push_back(fd);
        ports.push_back(ntohs(address.sin_port));
    }
    for (const int fd : sockets)
        close(fd);
    return ports;
}

std::string UserName()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : std::to_string(getuid());
}

std::string ShortHostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string host = name;
    return host.substr(0, host.find('.'));
}

std::string Tail(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> all = file.readAll().split('\n');
    std::string text;
    for (qsizetype i = std::max<qsizetype>(0, all.size() - lines); i < all.size(); ++i)
        text += all[i].toStdString() + "\n";
    return text;
}

}  // namespace

SlurmCluster::SlurmCluster() : m_dir(QDir::tempPath() + "/pellumar-slurm-XXXXXX") {}

SlurmCluster::~SlurmCluster()
{
    Stop();
}

bool SlurmCluster::WriteConfig(std::string& error)
{
    const std::vector<int> ports = FreePorts(2);
    if (ports.size() != 2) {
        error = "no free ports on 127.0.0.1";
        return false;
    }
    const std::string dir = Folder();
    for (const char* sub : {"state", "spool", "log", "munge", "munge-key"})
        QDir().mkpath(QString::fromStdString(dir + "/" + sub));
    m_config = QString::fromStdString(dir + "/slurm.conf");
    m_mungeSocket = QString::fromStdString(dir + "/munge/munge.socket");
    const std::string user = UserName();
    const std::string host = ShortHostName();
    // Never more than the machine has (a node claiming more is refused), and two at most, so
    // that the test's tasks share the machine as on the CI's two cores.
    const unsigned cpus = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
    std::ofstream conf(m_config.toStdString());
    conf << "ClusterName=pellumar\n"
         << "SlurmctldHost=" << host << "(127.0.0.1)\n"
         << "SlurmctldPort=" << ports[0] << "\n"
         << "SlurmdPort=" << ports[1] << "\n"
         << "SlurmUser=" << user << "\n"
         << "SlurmdUser=" << user << "\n"
         << "AuthType=auth/munge\n"
         << "CredType=cred/munge\n"
         << "AuthInfo=socket=" << m_mungeSocket.toStdString() << "\n"
         << "StateSaveLocation=" << dir << "/state\n"
         << "SlurmdSpoolDir=" << dir << "/spool\n"
         << "SlurmctldPidFile=" << dir << "/slurmctld.pid\n"
         << "SlurmdPidFile=" << dir << "/slurmd.pid\n"
         << "SlurmctldLogFile=" << dir << "/log/slurmctld.log\n"
         << "SlurmdLogFile=" << dir << "/log/slurmd.log\n"
         << "ProctrackType=proctrack/linuxproc\n"
         << "TaskPlugin=task/none\n"
         << "MpiDefault=none\n"
         << "SchedulerType=sched/builtin\n"
         << "SelectType=select/cons_tres\n"
         << "SelectTypeParameters=CR_Core\n"
         << "JobAcctGatherType=jobacct_gather/none\n"
         << "AccountingStorageType=accounting_storage/none\n"
         << "ReturnToService=2\n"
         << "MinJobAge=300\n"
         << "KillWait=5\n"
         << "NodeName=pellumar-node NodeHostname=" << host << " NodeAddr=127.0.0.1 CPUs=" << cpus
         << " State=UNKNOWN\n"
         << "PartitionName=test Nodes=pellumar-node Default=YES MaxTime=INFINITE State=UP\n";
    conf.close();
    if (!conf) {
        error = "cannot write " + m_config.toStdString();
        return false;
    }
    // munged insists on a key only its user can read.
    const QString key = QString::fromStdString(dir + "/munge-key/munge.key");
    QFile keyFile(key);
    if (!keyFile.open(QIODevice::WriteOnly)) {
        error = "cannot write the munge key";
        return false;
    }
    QByteArray bytes(1024, '\0');
    std::ifstream("/dev/urandom", std::ios::binary).read(bytes.data(), bytes.size());
    keyFile.write(bytes);
    keyFile.close();
    keyFile.setPermissions(QFileDevice::ReadOwner);
    QFile::setPermissions(QString::fromStdString(dir + "/munge-key"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool SlurmCluster::StartDaemon(const QString& program, const QStringList& arguments,
                               std::string& error)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(ClientEnvironment(QProcessEnvironment::systemEnvironment()));
    process->setStandardOutputFile(QString::fromStdString(
        Folder() + "/log/" + QFileInfo(program).fileName().toStdString() + ".out"));
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Dies with the test process, however that ends.
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process->start();
    if (!process->waitForStarted(10000)) {
        error = program.toStdString() + " does not start (" + process->errorString().toStdString() +
                "); scripts/install-deps installs Slurm and munge";
        return false;
    }
    m_daemons.push_back(std::move(process));
    return true;
}

bool SlurmCluster::Start(std::string& error)
{
    if (!m_dir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    if (!WriteConfig(error))
        return false;
    const std::string dir = Folder();
    const auto fail = [&](const std::string& what) {
        error = what + "\n" + LogTails();
        Stop();
        return false;
    };
    if (!StartDaemon("munged",
                     {"--foreground", "--force",
                      QString::fromStdString("--key-file=" + dir + "/munge-key/munge.key"),
                      "--socket=" + m_mungeSocket,
                      QString::fromStdString("--pid-file=" + dir + "/munge/munged.pid"),
                      QString::fromStdString("--log-file=" + dir + "/log/munged.log"),
                      QString::fromStdString("--seed-file=" + dir + "/munge/munged.seed")},
                     error))
        return fail(error);
    const auto waitFor = [](const std::function<bool()>& ready, int seconds) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    if (!waitFor([&] { return QFile::exists(m_mungeSocket); }, 15))
        return fail("munged made no socket");
    if (!StartDaemon("slurmctld", {"-D", "-f", m_config}, error) ||
        !StartDaemon("slurmd", {"-D", "-f", m_config, "-N", "pellumar-node"}, error))
        return fail(error);
    const bool up = waitFor(
        [&] {
            for (const auto& daemon : m_daemons) {
                if (daemon->state() != QProcess::Running)
                    return true;  // reported below
            }
            std::string state;
            return Client("sinfo", {"-h", "-N", "-o", "%T"}, &state, nullptr, 10000) == 0 &&
                   state.rfind("idle", 0) == 0;
        },
        60);
    for (const auto& daemon : m_daemons) {
        if (daemon->state() != QProcess::Running)
            return fail(daemon->program().toStdString() + " ended at start-up");
    }
    if (!up)
        return fail("the node does not come up");
    return true;
}

void SlurmCluster::Stop()
{
    if (m_daemons.empty())
        return;
    if (m_daemons.size() == 3) {
        // No task of the test's outlives the cluster.
        Client("scancel", {"--full", "--signal=KILL", "--user", QString::fromStdString(UserName())},
               nullptr, nullptr, 10000);
        WaitForIdle(10000);
    }
    // The reverse of the start order, each by its process id: slurmd, slurmctld, munged.
    for (auto it = m_daemons.rbegin(); it != m_daemons.rend(); ++it) {
        QProcess& daemon = **it;
        const qint64 pid = daemon.processId();
        if (pid > 0 && daemon.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
            if (!daemon.waitForFinished(10000)) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                daemon.waitForFinished(5000);
            }
        }
    }
    m_daemons.clear();
}

QProcessEnvironment SlurmCluster::ClientEnvironment(QProcessEnvironment base) const
{
    base.insert("SLURM_CONF", m_config);
    return base;
}

int SlurmCluster::Client(const QString& program, const QStringList& arguments, std::string* out,
                         std::string* err, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(ClientEnvironment(QProcessEnvironment::systemEnvironment()));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out != nullptr)
        *out = process.readAllStandardOutput().toStdString();
    if (err != nullptr)
        *err = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool SlurmCluster::WaitForIdle(int timeoutMs) const
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < limit) {
        std::string jobs;
        if (Client("squeue", {"-h", "-o", "%i"}, &jobs, nullptr, 10000) == 0 && jobs.empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string SlurmCluster::LogTails() const
{
    std::string text;
    for (const char* log : {"munged.log", "slurmctld.log", "slurmd.log", "munged.out",
                            "slurmctld.out", "slurmd.out"}) {
        const std::string tail = Tail(QString::fromStdString(Folder() + "/log/" + log), 15);
        if (!tail.empty())
            text += std::string("---- ") + log + "\n" + tail;
    }
    return text;
}

}  // namespace pellumar::test
