#pragma once

#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace pellumar {

// The list of the input and results pages: the columns "File", "Length" (right-aligned) and
// "Folder", several rows selectable, whole rows selected, no tree lines, no automatic sorting
// (rows added later are appended). The File heading is left for the page to count.
QTreeWidget* CreateFileList(QWidget* parent);

// Gives the three columns their widths: 200, 80 and 290 pixels, the Length column wider when
// the list's font needs more room for a length such as "00:00:00.000".
void SetFileListColumnWidths(QTreeWidget* list);

// The Length column's width for the list's font.
int LengthColumnWidth(const QTreeWidget* list);

// Sorting a file list by clicks on its headings. The first click sorts ascending; a click on
// the sort column flips the direction; a click on another column keeps it. Names and folders
// compare without regard to case; lengths compare equal, so the rows keep their order while the
// arrow moves. The sort is stable and keeps the selection and the current row.
class FileListSort {
public:
    enum class Direction { None, Ascending, Descending };
    // The text a row is sorted by in column 0 (name) or 2 (folder).
    using SortKey = std::function<QString(const QTreeWidgetItem* row, int column)>;

    explicit FileListSort(SortKey key) : m_key(std::move(key)) {}

    void Click(QTreeWidget* list, int column);
    // Forgets the order (a list filled anew) and hides the arrow.
    void Reset(QTreeWidget* list);

    int Column() const { return m_column; }
    Direction CurrentDirection() const { return m_direction; }

private:
    SortKey m_key;
    int m_column = -1;
    Direction m_direction = Direction::None;
};

}  // namespace pellumar
