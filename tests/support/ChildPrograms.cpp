#include "support/ChildPrograms.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>

#include "support/Watchdog.h"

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
    const Watchdog guard("waiting for the programs the test started", std::chrono::seconds(20), {},
                         std::chrono::seconds(20));
    int ended = 0;
    for (;;) {
        const pid_t pid = waitpid(-1, nullptr, 0);
        if (pid > 0)
            ++ended;
        else if (errno != EINTR)
            return ended;  // ECHILD: none left
    }
}

}  // namespace pellumar::test
