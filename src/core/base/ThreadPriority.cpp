#include "core/base/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace pellumar {

bool LowerThisThreadPriority()
{
    // On Linux each thread has its own nice value, addressed by its thread id.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current == -1 && errno != 0)
        return false;
    if (current >= kBackgroundNice)
        return true;
    return setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
}

}  // namespace pellumar
