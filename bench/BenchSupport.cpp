#include "BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace pellumar::bench {

bool RunQuietly(const std::vector<std::string>& args, bool keepErrors, rusage* usage)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            (!keepErrors && std::freopen("/dev/null", "w", stderr) == nullptr))
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ignored{};
    return pid > 0 && wait4(pid, &status, 0, usage ? usage : &ignored) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool UpdateDocBlock(const fs::path& doc, const std::string& name, const std::string& block)
{
    std::ifstream in(doc);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    const std::string begin = "<!-- " + name + " figures: begin -->";
    const std::string end = "<!-- " + name + " figures: end -->";
    const std::size_t from = text.find(begin);
    const std::size_t to = text.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    text.replace(from, to + end.size() - from, begin + "\n" + block + end);
    std::ofstream out(doc);
    out << text;
    return static_cast<bool>(out);
}

std::string Fixed(double value, int decimals)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::string MachineText()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string model = "unknown processor";
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
                model = line.substr(line.find_first_not_of(' ', colon + 1));
            break;
        }
    }
    return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores";
}

fs::path Fresh(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

double TimedRun(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (!RunQuietly(args))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `count` copies of one file made by the ffmpeg program with `args` (the output path last),
// named "<stem>-NNN.<extension>" in `folder`; kept between runs. Empty when ffmpeg failed.
std::vector<fs::path> Copies(const fs::path& folder, const std::string& stem,
                             const std::string& extension, int count, std::vector<std::string> args)
{
    fs::create_directories(folder);
    const fs::path first = folder / (stem + "-000" + extension);
    if (!fs::exists(first)) {
        args.push_back(first.string());
        if (!RunQuietly(args))
            return {};
    }
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%03d%s", stem.c_str(), i, extension.c_str());
        const fs::path path = folder / name;
        if (!fs::exists(path))
            fs::copy_file(first, path);
        files.push_back(path);
    }
    return files;
}

// The ffmpeg program's quiet start, then `rest`.
std::vector<std::string> Ffmpeg(std::vector<std::string> rest)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

std::vector<std::string> Tone(double seconds)
{
    const std::string source = "sine=frequency=440:sample_rate=44100:duration=" + Fixed(seconds, 1);
    return Ffmpeg({"-f", "lavfi", "-i", source, "-ac", "2"});
}

}  // namespace pellumar::bench
