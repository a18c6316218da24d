// kestrum-run "ARGUMENT LINE": one conversion through libKestrum1.so, as a process of its own.
// The engine benchmark starts it as a child so that the engine's wall time and peak memory are
// measured exactly as those of the ffmpeg program it is compared with. The library is loaded
// from the folder this program lives in.
//
// Exit status: 0 the conversion succeeded, 1 it failed (the engine's message is on stderr),
// 2 bad usage or the library cannot be loaded.
#include <dlfcn.h>
#include <unistd.h>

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

// Passes the engine's messages and status texts on to stderr; never cancels.
int Progress(int code, int value, intptr_t arg)
{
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrum-run \"ARGUMENT LINE\"\n");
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
    const int result = entry(KESTRUM_CONVERT, argv[1], reinterpret_cast<intptr_t>(&Progress));
    entry(KESTRUM_CLOSE, nullptr, 0);
    dlclose(handle);
    return result == 0 ? 0 : 1;
}
