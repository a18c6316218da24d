/*
 * Paints one column of a list with a picture before its normal content and, where the row has one,
 * a mark after it; the other columns go to the base class untouched. Both come from callbacks
 * asked again at each paint. The base class still draws icon and text, but into a cell narrowed on
 * both sides, and the size hint and editor position allow for the same widths.
 */
#include "widgets/ui/StatePictureDelegate.h"

#include <QApplication>
#include <QPainter>
#include <utility>

namespace pellumar {

StatePictureDelegate::StatePictureDelegate(int column, PictureOf pictureOf, QObject* parent)
    : QStyledItemDelegate(parent), m_column(column), m_pictureOf(std::move(pictureOf))
{
}

void StatePictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    if (index.column() != m_column) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The selection and hover background spans the picture too.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    if (const std::optional<UiResources::Picture> picture = m_pictureOf(index)) {
        // Centred in the row's height: a row 22 pixels high leaves 3 above the picture.
        const QRect place(option.rect.left() + 1,
                          option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
        UiResources::Instance().Icon(*picture).paint(painter, place);
    }
    QStyleOptionViewItem rest = option;
    // The picture's place is kept even for a row without one, so the texts of the column stay
    // aligned.
    rest.rect.setLeft(option.rect.left() + kStateWidth);
    const std::optional<UiResources::Picture> mark = MarkOf(index);
    // In a cell 200 pixels wide starting at 0, the content gets 18 to 199, or 18 to 183 with a
    // mark. When 16 pixels or fewer remain after the picture's place, the content keeps them and
    // the mark is left out.
    if (mark && rest.rect.width() > kMarkWidth)
        rest.rect.setRight(option.rect.right() - kMarkWidth);
    QStyledItemDelegate::paint(painter, rest, index);
    // The right edge was moved only if the mark had room, so this comparison tells whether to draw
    // it.
    if (mark && rest.rect.right() < option.rect.right())
        UiResources::Instance().Icon(*mark).paint(painter, MarkPlace(option.rect));
}

QRect StatePictureDelegate::MarkPlace(const QRect& cell)
{
    // QRect::right() is the last pixel inside: for a right edge of 199 the mark covers 186 to 197,
    // two pixels clear of the content on its left and of the cell's edge on its right.
    return QRect(cell.right() - kMarkSize - 1, cell.top() + (cell.height() - kMarkSize) / 2,
                 kMarkSize, kMarkSize);
}

std::optional<UiResources::Picture> StatePictureDelegate::MarkOf(const QModelIndex& index) const
{
    // Calling an empty std::function throws, and this one stays empty until SetMarkOf() is called.
    if (!m_markOf || index.column() != m_column)
        return std::nullopt;
    return m_markOf(index);
}

QSize StatePictureDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // 18 pixels more for each row of the column, 34 when it has a mark.
    if (index.column() == m_column)
        size.rwidth() += kStateWidth + (MarkOf(index) ? kMarkWidth : 0);
    return size;
}

void StatePictureDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    QStyleOptionViewItem rest = option;
    // The editor starts after the picture, which stays visible during editing; its right edge is
    // not drawn in, so it may cover the mark.
    if (index.column() == m_column)
        rest.rect.setLeft(option.rect.left() + kStateWidth);
    QStyledItemDelegate::updateEditorGeometry(editor, rest, index);
}

}  // namespace pellumar
