// kestrum-run "ARGUMENT LINE": one conversion through libKestrum1.so, as a process of its own.
// The engine benchmark starts it as a child so that the engine's wall time and peak memory are
// measured exactly as those of the ffmpeg program it is compared with. The library is loaded
// from the folder this program lives in.
//
// kestrum-run --stop-after MS "ARGUMENT LINE" answers the engine's cancel query with "stop"
// once MS milliseconds have passed, and prints how long the engine then took to return: the
// latency of Stop.
//
// Exit status: 0 the conversion succeeded, 1 it failed or was stopped (the engine's message is
// on stderr), 2 bad usage or the library cannot be loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestrum/KestrumApi.h"

namespace {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string text(path, static_cast<std::size_t>(length));
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

int AllocateStreams(KestrumMediaInfoBlock* block, int count)
{
    std::free(block->streams);
    block->streams = nullptr;
    if (count > 0) {
        block->streams = static_cast<KestrumStreamInfo*>(
            std::calloc(static_cast<std::size_t>(count), sizeof(KestrumStreamInfo)));
        if (block->streams == nullptr)
            return -1;
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

// When to answer the cancel query with "stop" (never by default), and when that first happened.
Clock::time_point g_stopAt = Clock::time_point::max();
Clock::time_point g_stoppedAt{};

// Passes the engine's messages and status texts on to stderr; cancels at g_stopAt.
int Progress(int code, int value, intptr_t arg)
{
    if (code == KESTRUM_PROGRESS_CANCEL) {
        if (Clock::now() < g_stopAt)
            return 0;
        if (g_stoppedAt == Clock::time_point{})
            g_stoppedAt = Clock::now();
        return 1;
    }
    if (code == KESTRUM_PROGRESS_TEXT && arg != 0) {
        const bool message = (value & 0xFFFF) == KESTRUM_TEXT_MESSAGE;
        std::fprintf(stderr, "kestrum-run: %s%s\n", message ? "" : "(status) ",
                     reinterpret_cast<const char*>(arg));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* line = argc == 2 ? argv[1] : nullptr;
    long stopAfter = -1;
    if (argc == 4 && std::string(argv[1]) == "--stop-after") {
        stopAfter = std::strtol(argv[2], nullptr, 10);
        line = argv[3];
    }
    if (line == nullptr) {
        std::fprintf(stderr, "usage: kestrum-run [--stop-after MS] \"ARGUMENT LINE\"\n");
        return 2;
    }
    const std::string library = ProgramFolder() + "/libKestrum1.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "kestrum-run: cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<KestrumEntryFunction>(dlsym(handle, KESTRUM_ENTRY_NAME));
    KestrumInfoRecord info{};
    info.size = sizeof info;
    KestrumInitRecord init{};
    init.size = sizeof init;
    init.streamArray = AllocateStreams;
    if (entry == nullptr || entry(KESTRUM_IDENTIFY, &info, 1) != 0 ||
        entry(KESTRUM_INITIALISE, &init, 0) != 0) {
        std::fprintf(stderr, "kestrum-run: %s does not start\n", library.c_str());
        return 2;
    }
    if (stopAfter >= 0)
        g_stopAt = Clock::now() + std::chrono::milliseconds(stopAfter);
    const int result =
        entry(KESTRUM_CONVERT, const_cast<char*>(line), reinterpret_cast<intptr_t>(&Progress));
    if (g_stoppedAt != Clock::time_point{}) {
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - g_stoppedAt).count();
        std::printf("stopped %.1f ms after the first \"stop\" answer\n", ms);
    }
    entry(KESTRUM_CLOSE, nullptr, 0);
    dlclose(handle);
    return result == 0 ? 0 : 1;
}
