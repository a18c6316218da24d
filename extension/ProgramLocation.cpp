#include "ProgramLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Integration.h"
#include "QtIniFile.h"
#include "SmallFile.h"
#include "XdgPaths.h"

namespace tobrelix {

namespace {

// A settings file is a few lines; anything far larger is not one.
constexpr std::size_t kSettingsLimit = 1 << 20;

// The ".conf" file when anything is there, else the ".ini" file when that exists.
std::string ChooseSettingsFile()
{
    const std::string native = SettingsFilePath();
    const std::string iniFormat = IniFormatSettingsFilePath();
    struct stat info {};
    if (lstat(native.c_str(), &info) != 0 && lstat(iniFormat.c_str(), &info) == 0)
        return iniFormat;
    return native;
}

}  // namespace

std::optional<std::string> FindProgram(std::string* problem)
{
    const std::string settings = ChooseSettingsFile();
    std::string why;
    const std::optional<std::string> data = ReadSmallFile(settings, kSettingsLimit, &why);
    if (!data) {
        *problem = settings + ": " + why;
        return std::nullopt;
    }
    const std::optional<std::string> folder = ReadTopLevelValue(*data, kInstallDirKey);
    if (!folder || folder->empty()) {
        *problem = settings + ": no " + std::string(kInstallDirKey) + " value";
        return std::nullopt;
    }
    // A relative folder would depend on where the file manager was started, and a zero byte
    // cannot stand in a path.
    if (folder->front() != '/' || folder->find('\0') != std::string::npos) {
        *problem = settings + ": " + std::string(kInstallDirKey) + " is not an absolute folder";
        return std::nullopt;
    }
    std::string program = *folder;
    if (program.back() != '/')
        program += '/';
    program += kProgramName;
    struct stat info {};
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(program.c_str(), X_OK) != 0) {
        *problem = program + ": no program there (" + std::string(kInstallDirKey) + " in " +
                   settings + ")";
        return std::nullopt;
    }
    return program;
}

}  // namespace tobrelix
