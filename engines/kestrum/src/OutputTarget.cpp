#include "OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace kestrum {

bool InspectTarget(const std::string& target, bool overwrite, TargetState& state,
                   std::string& error)
{
    state = TargetState{};
    struct stat entry {};
    if (lstat(target.c_str(), &entry) != 0) {
        if (errno == ENAMETOOLONG) {
            error = NameTooLongText(target);
            return false;
        }
        return true;
    }
    // What the entry shows: a link's target, or the link itself when it leads nowhere.
    struct stat shown = entry;
    if (S_ISLNK(entry.st_mode) && stat(target.c_str(), &shown) != 0)
        shown = entry;
    if (S_ISDIR(shown.st_mode)) {
        error = "The output \"" + target + "\" is a folder.";
        return false;
    }
    if (!S_ISREG(shown.st_mode) && !S_ISLNK(shown.st_mode)) {
        error = "The output \"" + target +
                "\" is not a regular file (a device, pipe or socket); it is not written.";
        return false;
    }
    if (!overwrite) {
        error = "\"" + target + "\" already exists and is not replaced.";
        return false;
    }
    state.present = true;
    state.device = entry.st_dev;
    state.inode = entry.st_ino;
    return true;
}

std::string NameTooLongText(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    if (name.size() > static_cast<std::size_t>(limit)) {
        return "The name \"" + name + "\" is too long: it has " + std::to_string(name.size()) +
               " bytes, and the folder \"" + folder + "\" takes names of at most " +
               std::to_string(limit) + ".";
    }
    return "The path \"" + path + "\" is too long for the file system.";
}

}  // namespace kestrum
