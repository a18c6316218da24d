#include "BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace pellumar::bench
