#include "support/ChildPrograms.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>

namespace pellumar::test {

ChildPrograms::ChildPrograms() : m_catching(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {}

ChildPrograms::~ChildPrograms()
{
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool ChildPrograms::Any()
{
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

int ChildPrograms::WaitForAll()
{
    int ended = 0;
    const QDeadlineTimer deadline(20000);
    for (;;) {
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid > 0)
            ++ended;
        else if (pid < 0 && errno != EINTR)
            return ended;  // ECHILD: none left
        else if (deadline.hasExpired())
            return -1;
        else
            QThread::msleep(10);
    }
}

}  // namespace pellumar::test
