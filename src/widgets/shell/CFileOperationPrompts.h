#pragma once

#include <QPointer>
#include <QWidget>

#include "core/shell/FileOperations.h"

namespace pellumar {

// The file operations' questions and errors as message boxes over a window: "Yes"/"No" before
// a file goes to the trash or is deleted for good (each with its own text naming the file),
// before a file is replaced, and a warning for each error. The boxes carry the program's plain
// title and are modal to `owner`'s window (application-modal when there is none).
//
// Threads: GUI thread only; the file operations are called from it.
class CFileOperationPrompts : public FileOperationPrompts {
public:
    explicit CFileOperationPrompts(QWidget* owner);

    bool ConfirmDelete(const std::string& path, bool toTrash) override;
    bool ConfirmReplace(const std::string& existing) override;
    void ShowError(const std::string& text) override;

private:
    QWidget* Owner() const;

    QPointer<QWidget> m_owner;
};

}  // namespace pellumar
