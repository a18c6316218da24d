/*
 * Shows a recent-folder list in an editable box and matches folders by path instead of by
 * spelling. The rows are a throwaway copy: each drop-down runs Refill, so the order that PutFolder
 * makes lasts only until then. Whatever stands in the edit field is carried across each refill.
 */
#include "widgets/ui/FolderComboBox.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/app/RecentList.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

QString ComparablePath(const QString& path)
{
    // Relative paths start from the process's current directory: with /home current, "a/../b"
    // becomes /home/b. This works on the text alone, so links are not resolved and case counts.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

}  // namespace

FolderComboBox::FolderComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);

    // Folder paths complete as they are typed; Tab or Enter takes the highlighted suggestion.
    auto* folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders->setRootPath(QString());
    auto* completer = new QCompleter(folders, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    setCompleter(completer);
}

void FolderComboBox::SetRecentList(const RecentList* list)
{
    m_recent = list;
    Refill();
}

void FolderComboBox::InsertFolder(int row, const QString& folder)
{
    const QIcon icon =
        QFileInfo(folder).isDir() ? UiResources::Instance().FileIcon(folder) : QIcon();
    insertItem(row, icon, folder);
}

void FolderComboBox::Refill()
{
    // Saved before clear(), which would also empty the edit field.
    const QString text = currentText();
    const QSignalBlocker blocker(this);
    clear();
    if (m_recent != nullptr) {
        for (const std::string& entry : m_recent->Entries())
            InsertFolder(count(), QString::fromStdString(entry));
    }
    // Selecting a row overwrites the edit text with that row's spelling, so the user's own text is
    // put back afterwards.
    setCurrentIndex(text.isEmpty() ? -1 : FindFolder(text));
    setEditText(text);
}

int FolderComboBox::FindFolder(const QString& folder) const
{
    if (folder.isEmpty())
        return -1;
    const QString wanted = ComparablePath(folder);
    for (int row = 0; row < count(); ++row) {
        if (ComparablePath(itemText(row)) == wanted)
            return row;
    }
    return -1;
}

void FolderComboBox::PutFolder(const QString& folder)
{
    const int row = FindFolder(folder);
    if (row < 0) {
        setCurrentIndex(-1);
        setEditText(folder);
        return;
    }
    // Copied before its row is removed. The listed spelling replaces the one passed in.
    const QString listed = itemText(row);
    {
        const QSignalBlocker blocker(this);
        removeItem(row);
        InsertFolder(0, listed);
    }
    // Done after the blocker ends, so listeners can hear of the new selection but not of the
    // remove and insert behind it.
    setCurrentIndex(0);
    setEditText(listed);
}

void FolderComboBox::showPopup()
{
    Refill();
    QComboBox::showPopup();
}

}  // namespace pellumar
