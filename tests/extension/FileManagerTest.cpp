// GNOME Files itself with the extension: on an Xvfb server of the test's own, with a private
// session bus that starts no services and a temporary home, the file manager opens a folder
// with a clip, the clip is selected from the keyboard, Shift+F10 opens its menu, and choosing
// "Convert Video..." starts a recording stand-in for the program with the clip. The module is
// shown to the file manager by mounting a folder holding it over the file manager's extension
// folder, in a mount namespace of the file manager's own, so nothing is written into the
// system. A picture of the open menu is saved as "file-manager-menu.png" (in
// $PELLUMAR_SCREENSHOT_DIR when set, else build/test-screens).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <map>
#include <string>
#include <vector>

#include "desktop/FileManagerMenu.h"
#include "support/BusDaemon.h"
#include "support/Media.h"
#include "support/PrivateXServer.h"
#include "support/RecordingProgram.h"
#include "support/TempDir.h"

namespace {

using pellumar::test::BusDaemon;
using pellumar::test::PrivateXServer;
using pellumar::test::ReadAll;
using pellumar::test::RecordingProgram;
using pellumar::test::RunProgram;
using pellumar::test::TempDir;

// Only keeps a broken test from hanging: nothing here depends on how fast anything is.
constexpr int kWindowTimeoutMs = 90000;
constexpr int kRunTimeoutMs = 20000;

// unshare's options for a mount namespace: as root a plain one, else one inside a user
// namespace where the user is root. Empty when neither works here.
std::vector<std::string> MountNamespaceOptions()
{
    for (std::vector<std::string> options :
         {std::vector<std::string>{"-m"}, std::vector<std::string>{"-r", "-m"}}) {
        if (options.size() == 1 && geteuid() != 0)
            continue;
        options.push_back("true");
        if (RunProgram("unshare", options, nullptr, 30000) == 0) {
            options.pop_back();
            return options;
        }
    }
    return {};
}

void Pause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

void Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments{"key", "--delay", "150"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    RunProgram("xdotool", arguments, nullptr, 30000);
}

// Saves what the screen shows as a PNG.
bool Grab(const std::string& display, const std::string& path)
{
    return RunProgram("ffmpeg",
                      {"-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                       "1024x768", "-i", display, "-frames:v", "1", path},
                      nullptr, 60000) == 0;
}

// The file manager in a session (and so a process group) of its own, ended with everything it
// started when the object goes.
class FileManager {
public:
    FileManager(const std::vector<std::string>& unshareOptions, const QProcessEnvironment& env,
                const std::string& modules, const std::string& folder, const std::string& log)
    {
        QStringList arguments;
        for (const std::string& option : unshareOptions)
            arguments << QString::fromStdString(option);
        arguments << "sh"
                  << "-c"
                  << R"(mount --bind "$0" "$1" && exec nautilus --new-window "$2")"
                  << QString::fromStdString(modules) << QStringLiteral(NAUTILUS_EXTENSION_DIR)
                  << QString::fromStdString(folder);
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QString::fromStdString(log));
        m_process.setStandardErrorFile(QString::fromStdString(log), QIODevice::Append);
        m_process.setChildProcessModifier([] { setsid(); });
        m_process.start("unshare", arguments);
        m_process.waitForStarted(30000);
    }
    ~FileManager()
    {
        const qint64 group = m_process.processId();
        if (group > 0) {
            kill(static_cast<pid_t>(-group), SIGTERM);
            if (!m_process.waitForFinished(5000))
                kill(static_cast<pid_t>(-group), SIGKILL);
            m_process.waitForFinished(5000);
            Pause(200);
            kill(static_cast<pid_t>(-group), SIGKILL);  // whatever it started and left
        }
    }
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    bool Running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// The window named `title`, as xdotool's id and its geometry ("X", "Y", "WIDTH", "HEIGHT").
std::map<std::string, int> FindWindow(const std::string& title, const FileManager& manager)
{
    for (int waited = 0; waited < kWindowTimeoutMs && manager.Running(); waited += 250) {
        std::string ids;
        if (RunProgram("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}, &ids,
                       30000) == 0 &&
            !ids.empty()) {
            const std::string id = ids.substr(0, ids.find('\n'));
            std::string shell;
            RunProgram("xdotool", {"getwindowgeometry", "--shell", id}, &shell, 30000);
            std::map<std::string, int> window;
            std::size_t start = 0;
            while (start < shell.size()) {
                const std::size_t end = shell.find('\n', start);
                const std::string line = shell.substr(start, end - start);
                const std::size_t equals = line.find('=');
                if (equals != std::string::npos)
                    window[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
                start = end == std::string::npos ? shell.size() : end + 1;
            }
            if (window.count("WIDTH") != 0)
                return window;
        }
        Pause(250);
    }
    return {};
}

TEST(FileManager, MenuStartsTheProgramWithTheSelectedClip)
{
    for (const char* tool : {"nautilus", "xdotool", "ffmpeg", "unshare"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    if (!QDir(NAUTILUS_EXTENSION_DIR).exists())
        GTEST_SKIP() << "no extension folder " << NAUTILUS_EXTENSION_DIR;
    const std::vector<std::string> unshareOptions = MountNamespaceOptions();
    if (unshareOptions.empty())
        GTEST_SKIP() << "no mount namespace can be made here (unshare -m, unshare -r -m)";

    const TempDir dir;
    const std::string home = dir.File("home");
    const std::string clip = home + "/clips/clip.mp4";
    QDir().mkpath(QString::fromStdString(home + "/clips"));
    pellumar::test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.audioStreams = 0;
    ASSERT_TRUE(pellumar::test::MakeClip(clip, spec));

    // The module alone in the folder mounted over the extension folder.
    const std::string modules = dir.File("extensions");
    QDir().mkpath(QString::fromStdString(modules));
    ASSERT_TRUE(QFile::copy(TOBRELIX_PATH, QString::fromStdString(modules + "/libtobrelix.so")));

    // The user switched the command on in the program's Options: "InstallDir" and the marker.
    const RecordingProgram program(dir.File("install/pellumar"), dir.File("runs"));
    pellumar::FileManagerMenu menu({home + "/.config", home + "/.local/share"});
    std::string error;
    ASSERT_TRUE(menu.Register(dir.File("install"), error)) << error;
    const std::string runtime = dir.File("runtime");
    QDir().mkpath(QString::fromStdString(runtime));
    QFile::setPermissions(QString::fromStdString(runtime),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    PrivateXServer server(1024, 768);
    if (server.Display().empty())
        GTEST_SKIP() << "no X server (Xvfb)";
    server.StartWindowManager();
    setenv("DISPLAY", server.Display().c_str(), 1);
    const BusDaemon bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << bus.Problem().toStdString();

    QProcessEnvironment env;
    const std::map<QString, QString> variables = {
        {"PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin")},
        {"HOME", QString::fromStdString(home)},
        {"XDG_CONFIG_HOME", QString::fromStdString(home + "/.config")},
        {"XDG_DATA_HOME", QString::fromStdString(home + "/.local/share")},
        {"XDG_CACHE_HOME", QString::fromStdString(home + "/.cache")},
        {"XDG_RUNTIME_DIR", QString::fromStdString(runtime)},
        {"DISPLAY", QString::fromStdString(server.Display())},
        {"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
        {"GDK_BACKEND", "x11"},
        {"GSK_RENDERER", "cairo"},
        {"GSETTINGS_BACKEND", "memory"},
        {"GIO_USE_VFS", "local"},
        {"GTK_A11Y", "none"},
        {"LANG", "C.UTF-8"},
    };
    for (const auto& [name, value] : variables)
        env.insert(name, value);
    const std::string log = dir.File("nautilus.log");
    const FileManager manager(unshareOptions, env, modules, home + "/clips", log);

    const std::map<std::string, int> window = FindWindow("clips", manager);
    ASSERT_FALSE(window.empty()) << "GNOME Files showed no window \"clips\":\n" << ReadAll(log);

    QString shots = qEnvironmentVariable("PELLUMAR_SCREENSHOT_DIR");
    if (shots.isEmpty())
        shots = QStringLiteral(PELLUMAR_TEST_HOME "/../test-screens");
    QDir().mkpath(shots);
    const std::string shot = (shots + "/file-manager-menu.png").toStdString();

    // A click on the empty part of the view gives it the keyboard; Ctrl+A selects the clip,
    // Shift+F10 opens the selection's menu with its first item focused, and Up wraps round to
    // the last item ("Properties") and then to the one above it, this extension's section. The
    // whole gesture is tried again when the folder was not shown yet the first time.
    const std::string x = std::to_string(window.at("X") + window.at("WIDTH") * 3 / 4);
    const std::string y = std::to_string(window.at("Y") + window.at("HEIGHT") * 3 / 4);
    for (int attempt = 0; attempt < 3 && program.Runs().empty(); ++attempt) {
        Pause(1500);
        Keys({"Escape"});
        RunProgram("xdotool", {"mousemove", x, y, "click", "1"}, nullptr, 30000);
        Pause(300);
        Keys({"ctrl+a"});
        Pause(500);
        Keys({"shift+F10"});
        Pause(1000);
        Keys({"Up", "Up"});
        Pause(500);
        ASSERT_TRUE(Grab(server.Display(), shot)) << "cannot save " << shot;
        Keys({"Return"});
        program.WaitForRuns(1, kRunTimeoutMs);
    }
    ASSERT_FALSE(program.Runs().empty())
        << "choosing \"Convert Video...\" started nothing; the menu is in " << shot << "\n"
        << ReadAll(log);
    EXPECT_EQ(program.Runs().front(), std::vector<std::string>{clip});
}

}  // namespace
