#include "LoadFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace pellumar::bench {

namespace {

bool RunQuietly(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

TinyWavFolder::TinyWavFolder(fs::path folder, int count) : m_folder(std::move(folder))
{
    std::error_code error;
    fs::remove_all(m_folder, error);
    fs::create_directories(m_folder, error);
    if (error)
        return;
    const fs::path first = File(0);
    if (!RunQuietly({"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=8000:duration=0.1", "-ac", "1",
                     first.string()}))
        return;
    for (int i = 1; i < count; ++i) {
        if (!fs::copy_file(first, File(i), error))
            return;
    }
    m_ok = true;
}

TinyWavFolder::~TinyWavFolder()
{
    std::error_code error;
    fs::remove_all(m_folder, error);
}

fs::path TinyWavFolder::File(int index) const
{
    char name[32];
    std::snprintf(name, sizeof name, "take-%05d.wav", index);
    return m_folder / name;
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
