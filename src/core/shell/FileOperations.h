#pragma once

#include <string>

namespace pellumar {

// What the file operations ask the user and tell them. The window implements it with dialogs,
// the tests with scripted answers. Every call comes on the thread that called the operation.
class FileOperationPrompts {
public:
    virtual ~FileOperationPrompts() = default;
    // Asked before anything is deleted; true goes on.
    virtual bool ConfirmDelete(const std::string& path, bool toTrash) = 0;
    // Asked before `existing` is replaced; true replaces it.
    virtual bool ConfirmReplace(const std::string& existing) = 0;
    // A refusal or a failure; the text names the file and what went wrong.
    virtual void ShowError(const std::string& text) = 0;
};

// The operations below work on one file and may be called from any thread, one prompts object
// per call. Each returns true only when the whole operation was done. A declined question gives
// false without an error; a refusal or a failure gives false after one ShowError and leaves
// every file as it was. Paths longer than PATH_MAX are refused, never cut.

// Asks first, then moves `path` to the freedesktop trash (`toTrash`) or removes it for good.
// Folders are refused.
bool DeleteFile(const std::string& path, bool toTrash, FileOperationPrompts& prompts);

// Gives `oldPath` the name that ends `newPath`. Refused when the name is empty, "." or "..",
// when `newPath` names another folder than the one `oldPath` is in (a "/" in the typed name
// does), or when a file of that name exists: a rename never replaces anything. A `newPath`
// equal to `oldPath` is done at once.
bool RenameFile(const std::string& oldPath, const std::string& newPath,
                FileOperationPrompts& prompts);

// Copies the regular file `path` into `folder` under the same name, creating the folder path
// first. Asks before replacing a file there; copying a file onto itself is refused. The copy
// is written to a temporary file in `folder` and renamed into place, so a failed copy leaves
// no partial file and an existing target untouched. Permission bits and the modification time
// are kept.
bool CopyToFolder(const std::string& path, const std::string& folder,
                  FileOperationPrompts& prompts);

// Moves `path` into `folder` under the same rules as CopyToFolder: a rename on the same file
// system, else a complete copy after which the source is removed. A source that could not be
// removed is refused before copying.
bool MoveToFolder(const std::string& path, const std::string& folder,
                  FileOperationPrompts& prompts);

// Creates the folder `path` with every missing level. True when it is a folder afterwards: an
// existing folder is success, a file in the way is failure.
bool CreateFolderPath(const std::string& path);

}  // namespace pellumar
