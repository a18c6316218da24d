#pragma once

#include <QComboBox>
#include <QString>

namespace pellumar {

class RecentList;

// The output folder box: an editable combo box whose list holds the recent output folders,
// each with the desktop's folder icon (none when the folder no longer exists), refilled from
// the recent list every time it drops down, and whose edit field completes file-system paths.
//
// The box only reads the recent list; folders join it elsewhere (at the end of a run).
//
// Threads: GUI thread only.
class FolderComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit FolderComboBox(QWidget* parent = nullptr);

    // The list to show (not owned; must outlive the box). Fills the box at once.
    void SetRecentList(const RecentList* list);

    // Fills the list from the recent list, stopping at its first empty slot. The text in the
    // edit field stays; when it names a listed folder, that entry becomes the current one.
    void Refill();

    // Puts a chosen folder into the box: when it is one of the listed folders (compared as
    // absolute, cleaned paths) that entry moves to the top and is selected; otherwise the
    // folder becomes the box's text.
    void PutFolder(const QString& folder);

    // The row whose folder is `folder` (compared as paths), or -1.
    int FindFolder(const QString& folder) const;

    void showPopup() override;

private:
    void InsertFolder(int row, const QString& folder);

    const RecentList* m_recent = nullptr;
};

}  // namespace pellumar
