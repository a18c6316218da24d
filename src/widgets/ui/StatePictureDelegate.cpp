/*
 * Keeps a strip free at the left of one column, paints a picture there and leaves the rest of the
 * cell to the base delegate. Painting, size hint and editor placement all shift by the same
 * kStateWidth and must agree, or text would be cut or an editor would cover the picture. Other
 * columns pass through unchanged.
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
    // Fills in the item's own background and state, along with its text and icon, which are
    // cleared next as the base class draws them further right.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    if (const std::optional<UiResources::Picture> picture = m_pictureOf(index)) {
        // Centred vertically: in a row 22 high the picture starts 3 pixels down. It covers pixels
        // 1 to 16 of the 18, leaving one free on each side.
        const QRect place(option.rect.left() + 1,
                          option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
        UiResources::Instance().Icon(*picture).paint(painter, place);
    }
    QStyleOptionViewItem rest = option;
    // setLeft keeps the right edge where it is, so the cell gets narrower instead of sliding into
    // the next column.
    rest.rect.setLeft(option.rect.left() + kStateWidth);
    QStyledItemDelegate::paint(painter, rest, index);
}

QSize StatePictureDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == m_column)
        size.rwidth() += kStateWidth;
    return size;
}

void StatePictureDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    QStyleOptionViewItem rest = option;
    if (index.column() == m_column)
        rest.rect.setLeft(option.rect.left() + kStateWidth);
    QStyledItemDelegate::updateEditorGeometry(editor, rest, index);
}

}  // namespace pellumar
