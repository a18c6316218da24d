#include "core/shell/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/base/PathText.h"

namespace pellumar {
namespace {

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

bool Fail(FileOperationPrompts& prompts, const std::string& text)
{
    prompts.ShowError(text);
    return false;
}

bool TooLong(const std::string& path)
{
    return path.size() >= PATH_MAX;
}

// `path` without the slashes that end it; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder part of `path` as written: "." when there is none, "/" for the root.
std::string FolderOf(const std::string& path)
{
    const std::string folder = FolderPart(path);
    return folder.empty() ? std::string(".") : folder;
}

// `folder` with empty and "." levels dropped, for comparing folders as written (".." and links
// are kept as they are, so "a/../a" is another folder than "a").
std::string LexicalFolder(const std::string& folder)
{
    std::string clean = !folder.empty() && folder.front() == '/' ? "/" : "";
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string level = folder.substr(start, end - start);
        if (!level.empty() && level != ".") {
            if (!clean.empty() && clean.back() != '/')
                clean += '/';
            clean += level;
        }
        start = end + 1;
    }
    return clean;
}

// Creates `path` and its missing parents; 0 or the errno of the failure.
int MakeFolderPath(const std::string& given)
{
    if (given.empty())
        return ENOENT;
    if (TooLong(given))
        return ENAMETOOLONG;
    const std::string path = WithoutTrailingSlashes(given);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::string parent = FolderOf(path);
    if (parent != path) {
        if (const int error = MakeFolderPath(parent); error != 0)
            return error;
    }
    if (mkdir(path.c_str(), 0777) == 0)
        return 0;
    const int error = errno;
    // Someone else may have made it meanwhile.
    if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return 0;
    return error;
}

// Renames `from` to `to` unless `to` exists; 0 or the errno (EEXIST when `to` exists). File
// systems without RENAME_NOREPLACE get a hard link and unlink, which cannot replace either.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0)
            return 0;
        error = errno;
        unlink(to.c_str());
        return error;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != EMLINK)
        return error;
    // No hard links either (FAT): the check and the rename are two steps.
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameInto(const std::string& from, const std::string& to, bool replace)
{
    if (!replace)
        return RenameNoReplace(from, to);
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Where a copy or move of `source` into `folder` goes, after the checks both share.
struct Target {
    std::string path;
    struct stat source {};
    bool replace = false;
};

enum class Prepared { Go, Declined, Refused };

Prepared PrepareTarget(const std::string& source, const std::string& folder, const char* verb,
                       FileOperationPrompts& prompts, Target& target)
{
    const std::string what = std::string("Cannot ") + verb + " " + Quoted(source);
    if (TooLong(source) || TooLong(folder)) {
        prompts.ShowError(what + ": the path is too long.");
        return Prepared::Refused;
    }
    if (stat(source.c_str(), &target.source) != 0) {
        prompts.ShowError(what + ": " + Reason(errno) + ".");
        return Prepared::Refused;
    }
    if (!S_ISREG(target.source.st_mode)) {
        prompts.ShowError(what + ": it is not a file.");
        return Prepared::Refused;
    }
    if (folder.empty()) {
        prompts.ShowError(what + ": no folder was given.");
        return Prepared::Refused;
    }
    if (const int error = MakeFolderPath(folder); error != 0) {
        prompts.ShowError(what + ": the folder " + Quoted(folder) +
                          " cannot be created: " + Reason(error) + ".");
        return Prepared::Refused;
    }
    const std::string base = WithoutTrailingSlashes(folder);
    target.path = (base == "/" ? base : base + "/") + FileNameOf(source);
    if (TooLong(target.path)) {
        prompts.ShowError(what + " into " + Quoted(folder) + ": the path is too long.");
        return Prepared::Refused;
    }
    struct stat existing {};
    if (lstat(target.path.c_str(), &existing) != 0)
        return Prepared::Go;
    // A link to the source counts as the source itself.
    stat(target.path.c_str(), &existing);
    if (existing.st_dev == target.source.st_dev && existing.st_ino == target.source.st_ino) {
        prompts.ShowError(what + ": it is already in " + Quoted(folder) + ".");
        return Prepared::Refused;
    }
    if (S_ISDIR(existing.st_mode)) {
        prompts.ShowError(what + ": " + Quoted(target.path) + " is a folder.");
        return Prepared::Refused;
    }
    if (!prompts.ConfirmReplace(target.path))
        return Prepared::Declined;
    target.replace = true;
    return Prepared::Go;
}

// Copies every byte of `in` to `out`; 0 or the errno, with `reading` telling which side failed.
int CopyBytes(int in, int out, bool& reading)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reading = true;
            return errno;
        }
        if (got == 0)
            return 0;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t written = write(out, buffer.data() + done, got - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                reading = false;
                return errno;
            }
            done += written;
        }
    }
}

// Writes a copy of `source` to a temporary file beside `target.path` and renames it into place.
// On failure nothing new is left behind and an existing target is untouched.
bool CopyIntoPlace(const std::string& source, const Target& target, const char* verb,
                   FileOperationPrompts& prompts)
{
    const std::string what = std::string("Cannot ") + verb + " " + Quoted(source);
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(prompts, what + ": " + Reason(errno) + ".");

    const std::string folder = FolderOf(target.path);
    std::string pattern = folder + "/.pellumar-copy-XXXXXX";
    const int out = mkostemp(pattern.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        close(in);
        return Fail(prompts,
                    what + ": cannot write in " + Quoted(folder) + ": " + Reason(error) + ".");
    }
    const std::string temporary = pattern;

    bool reading = false;
    int error = CopyBytes(in, out, reading);
    close(in);
    if (error == 0) {
        // Kept where the file system allows; a copy without them is still a whole copy.
        fchmod(out, target.source.st_mode & 0777);
        const timespec times[2] = {target.source.st_atim, target.source.st_mtim};
        futimens(out, times);
        if (fsync(out) != 0 && errno != EINVAL && errno != EROFS)
            error = errno;
    }
    if (close(out) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = RenameInto(temporary, target.path, target.replace);
    if (error == 0)
        return true;

    unlink(temporary.c_str());
    if (reading)
        return Fail(prompts, what + ": reading failed: " + Reason(error) + ".");
    if (error == EEXIST)
        return Fail(prompts, what + ": " + Quoted(target.path) + " already exists.");
    return Fail(prompts, what + " to " + Quoted(folder) + ": " + Reason(error) + ".");
}

// Makes the user's trash folders. Qt puts a file in the current folder when it cannot set the
// home trash up, so that must not happen.
int MakeHomeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return ENOENT;
    const std::string trash = QFile::encodeName(data).toStdString() + "/Trash";
    if (const int error = MakeFolderPath(FolderOf(trash)); error != 0)
        return error;
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
        struct stat info {};
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (stat(folder.c_str(), &info) != 0)
            return errno;
        if (!S_ISDIR(info.st_mode))
            return ENOTDIR;
    }
    return 0;
}

bool MoveToTrash(const std::string& path, FileOperationPrompts& prompts)
{
    const std::string what = "Cannot move " + Quoted(path) + " to the trash";
    if (const int error = MakeHomeTrash(); error != 0)
        return Fail(prompts, what + ": the trash folder cannot be made: " + Reason(error) + ".");
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.moveToTrash())
        return Fail(prompts, what + ": " + file.errorString().toStdString() + ".");
    if (QFileInfo(file.fileName()).isAbsolute())
        return true;
    // Not in a trash after all: back where it was.
    RenameNoReplace(QFile::encodeName(file.fileName()).toStdString(), path);
    return Fail(prompts, what + ": no trash folder could be found.");
}

}  // namespace

bool DeleteFile(const std::string& path, bool toTrash, FileOperationPrompts& prompts)
{
    const std::string what = "Cannot delete " + Quoted(path);
    if (path.empty())
        return Fail(prompts, "Cannot delete: no file was given.");
    if (TooLong(path))
        return Fail(prompts, what + ": the path is too long.");
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return Fail(prompts, what + ": " + Reason(errno) + ".");
    if (S_ISDIR(info.st_mode))
        return Fail(prompts, what + ": it is a folder.");
    if (!prompts.ConfirmDelete(path, toTrash))
        return false;
    if (toTrash)
        return MoveToTrash(path, prompts);
    if (unlink(path.c_str()) != 0)
        return Fail(prompts, what + ": " + Reason(errno) + ".");
    return true;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath,
                FileOperationPrompts& prompts)
{
    const std::string what = "Cannot rename " + Quoted(oldPath);
    if (TooLong(oldPath) || TooLong(newPath))
        return Fail(prompts, what + ": the path is too long.");
    struct stat info {};
    if (oldPath.empty() || lstat(oldPath.c_str(), &info) != 0)
        return Fail(prompts, what + ": " + Reason(oldPath.empty() ? ENOENT : errno) + ".");
    if (newPath == oldPath)
        return true;
    const std::string name = FileNameOf(newPath);
    if (name.empty() || name == "." || name == "..")
        return Fail(prompts, what + ": " + Quoted(name) + " is not a file name.");
    if (LexicalFolder(FolderOf(newPath)) != LexicalFolder(FolderOf(oldPath)))
        return Fail(prompts, what + " to " + Quoted(newPath) +
                                 ": a new name cannot hold \"/\" or move the file to another "
                                 "folder.");
    const int error = RenameNoReplace(oldPath, newPath);
    if (error == EEXIST)
        return Fail(prompts, what + ": " + Quoted(newPath) + " already exists.");
    if (error != 0)
        return Fail(prompts, what + " to " + Quoted(newPath) + ": " + Reason(error) + ".");
    return true;
}

bool CopyToFolder(const std::string& path, const std::string& folder, FileOperationPrompts& prompts)
{
    Target target;
    if (PrepareTarget(path, folder, "copy", prompts, target) != Prepared::Go)
        return false;
    return CopyIntoPlace(path, target, "copy", prompts);
}

bool MoveToFolder(const std::string& path, const std::string& folder, FileOperationPrompts& prompts)
{
    const std::string what = "Cannot move " + Quoted(path);
    Target target;
    if (PrepareTarget(path, folder, "move", prompts, target) != Prepared::Go)
        return false;
    const int error = RenameInto(path, target.path, target.replace);
    if (error == 0)
        return true;
    if (error == EEXIST)
        return Fail(prompts, what + ": " + Quoted(target.path) + " already exists.");
    if (error != EXDEV)
        return Fail(prompts, what + " to " + Quoted(folder) + ": " + Reason(error) + ".");

    // Another file system: a whole copy first, then the source goes.
    if (access(FolderOf(path).c_str(), W_OK | X_OK) != 0)
        return Fail(prompts,
                    what + ": it cannot be removed from its folder: " + Reason(errno) + ".");
    if (!CopyIntoPlace(path, target, "move", prompts))
        return false;
    if (unlink(path.c_str()) != 0) {
        const int removeError = errno;
        // Undo the copy unless it took the place of a file the user agreed to replace.
        if (!target.replace)
            unlink(target.path.c_str());
        return Fail(prompts,
                    what + ": it cannot be removed after copying: " + Reason(removeError) + ".");
    }
    return true;
}

bool CreateFolderPath(const std::string& path)
{
    return MakeFolderPath(path) == 0;
}

}  // namespace pellumar
