// kestrum-child [--hold] "ARGUMENT LINE": one conversion in a process of its own, for tests
// that signal or kill a conversion midway. With --hold the run halts for good at its first
// position report, when the output is open, locked and partly written, after printing
// "converting" on standard output; the test then ends it with a signal. The child dies with
// the process that started it, so a failed test strands no process.
//
// Exit status: 0 the conversion succeeded, 1 it failed (the message is on stderr), 2 bad usage.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Converter.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

bool g_hold = false;

int Progress(int code, int value, intptr_t arg)
{
    if (code == KESTRUM_PROGRESS && (value & 0xFFFF) == KESTRUM_VALUE_POSITION && g_hold) {
        std::fputs("converting\n", stdout);
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (code == KESTRUM_PROGRESS_TEXT && (value & 0xFFFF) == KESTRUM_TEXT_MESSAGE && arg != 0)
        std::fprintf(stderr, "kestrum-child: %s\n", reinterpret_cast<const char*>(arg));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 2;  // the parent is already gone
    g_hold = argc == 3 && std::strcmp(argv[1], "--hold") == 0;
    if (argc != (g_hold ? 3 : 2)) {
        std::fputs("usage: kestrum-child [--hold] \"ARGUMENT LINE\"\n", stderr);
        return 2;
    }
    av_log_set_level(AV_LOG_QUIET);
    return kestrum::RunConversion(argv[argc - 1], Progress) == 0 ? 0 : 1;
}
