/*
 * Builds the three-column file tree and reorders its rows in place when a heading is clicked. The
 * sorter remembers just the last column and direction; the text to compare comes from the key
 * function it was given. Click takes the rows out of the tree, sorts them and puts the same items
 * back. No signal is connected here, so the owner has to pass heading clicks to Click and call
 * Reset when it fills the list anew.
 */
#include "widgets/ui/FileList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

namespace pellumar {

namespace {

constexpr int kNameColumn = 0;
constexpr int kLengthColumn = 1;
constexpr int kFolderColumn = 2;
constexpr int kFileWidth = 200;
constexpr int kLengthWidth = 80;
constexpr int kFolderWidth = 290;
// Room for the cell's margins on both sides of the text.
constexpr int kCellMargins = 16;

}  // namespace

QTreeWidget* CreateFileList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(3);
    list->setHeaderLabels({QString(), QObject::tr("Length"), QObject::tr("Folder")});
    list->headerItem()->setTextAlignment(kLengthColumn, Qt::AlignRight | Qt::AlignVCenter);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);
    list->setIconSize(QSize(16, 16));
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    SetFileListColumnWidths(list);
    return list;
}

int LengthColumnWidth(const QTreeWidget* list)
{
    const QFontMetrics metrics(list->font());
    // A sample text 60 pixels wide gives 76 with its margins, so 80 wins; one of 70 gives 86 and
    // widens the column.
    return std::max(kLengthWidth,
                    metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + kCellMargins);
}

void SetFileListColumnWidths(QTreeWidget* list)
{
    list->setColumnWidth(kNameColumn, kFileWidth);
    list->setColumnWidth(kLengthColumn, LengthColumnWidth(list));
    list->setColumnWidth(kFolderColumn, kFolderWidth);
}

void FileListSort::Click(QTreeWidget* list, int column)
{
    if (column < kNameColumn || column > kFolderColumn)
        return;
    // The first click turns None into Ascending and a second on the same heading gives Descending.
    // A click on another heading then skips this branch and stays Descending.
    if (m_direction == Direction::None || column == m_column)
        m_direction =
            m_direction == Direction::Ascending ? Direction::Descending : Direction::Ascending;
    m_column = column;
    const bool ascending = m_direction == Direction::Ascending;
    QHeaderView* header = list->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Column and direction are already stored here, so the next click on this heading still flips
    // the arrow.
    if (column == kLengthColumn)
        return;

    // Taking the rows out loses the tree's selection and current item but deletes no item, so
    // these pointers stay valid for restoring both.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    QTreeWidgetItem* current = list->currentItem();
    QList<QTreeWidgetItem*> rows = list->invisibleRootItem()->takeChildren();
    std::stable_sort(
        rows.begin(), rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            const int order =
                QString::compare(m_key(a, column), m_key(b, column), Qt::CaseInsensitive);
            // Descending uses a strict "greater" instead of negating "less", so equal rows stay in
            // order and the comparison remains valid for the sort.
            return ascending ? order < 0 : order > 0;
        });
    list->invisibleRootItem()->addChildren(rows);
    // NoUpdate moves the current row without selecting it; the loop below then restores the
    // selection alone.
    if (current != nullptr)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected)
        row->setSelected(true);
}

void FileListSort::Reset(QTreeWidget* list)
{
    m_column = -1;
    m_direction = Direction::None;
    list->header()->setSortIndicatorShown(false);
}

}  // namespace pellumar
