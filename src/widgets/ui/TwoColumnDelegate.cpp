/*
 * Splits an item's text at a tab and draws the halves at two x positions. Views reach this through
 * paint and sizeHint, while the static helpers take all they need as arguments, so a closed combo
 * box can draw the same way. Changing the column neither repaints nor lays out a view; whoever
 * calls SetColumn has to see to that.
 */
#include "widgets/ui/TwoColumnDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <algorithm>

namespace pellumar {

namespace {

// Space kept free between the end of the first column and the second.
constexpr int kColumnGap = 6;
// Extra height around a line of text in the drop-down list.
constexpr int kRowPadding = 4;

}  // namespace

TwoColumnDelegate::TwoColumnDelegate(int column, SecondColour colour, QObject* parent)
    : QStyledItemDelegate(parent), m_column(column), m_colour(colour)
{
}

std::pair<QString, QString> TwoColumnDelegate::Split(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {text, QString()};
    // Only the first tab splits: "A\tB\tC" gives "A" and "B\tC". The tab itself belongs to neither
    // part.
    return {text.left(tab), text.mid(tab + 1)};
}

TwoColumnDelegate::Colours TwoColumnDelegate::ColoursFor(const QPalette& palette, bool selected,
                                                         bool enabled, SecondColour colour,
                                                         QPalette::ColorRole textRole)
{
    // Tested before selection, so an item both disabled and selected is grey, in line with paint,
    // which gives it no highlight.
    if (!enabled) {
        const QColor grey = palette.color(QPalette::Disabled, textRole);
        return {grey, grey};
    }
    if (selected) {
        const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
        return {text, text};
    }
    const QColor text = palette.color(QPalette::Active, textRole);
    return {text, colour == SecondColour::DarkShadow
                      ? palette.color(QPalette::Active, QPalette::Shadow)
                      : text};
}

void TwoColumnDelegate::PaintColumns(QPainter& painter, const QRect& rect, const QString& text,
                                     int column, const Colours& colours)
{
    const auto [first, second] = Split(text);
    // Measures with the painter's present font, so the caller must set the font beforehand.
    const QFontMetrics metrics = painter.fontMetrics();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    painter.save();
    painter.setClipRect(rect);
    // Without a second part the first may use the whole rectangle. With left 10 and column 60 it
    // ends at 10 + 60 - 6 = 64, which leaves 64 - 10 - 2 = 52 pixels for text.
    const int firstRight = second.isEmpty() ? rect.right() : rect.left() + column - kColumnGap;
    // A rectangle or column too narrow for the inset and gap gives width 0 instead of a negative
    // one.
    const QRect firstRect(rect.left() + kTextInset, rect.top(),
                          std::max(0, firstRight - rect.left() - kTextInset), rect.height());
    painter.setPen(colours.first);
    painter.drawText(firstRect, flags,
                     metrics.elidedText(first, Qt::ElideRight, firstRect.width()));
    if (!second.isEmpty()) {
        // QRect::right() is left + width - 1, hence the + 1: with left 10, width 200 and column
        // 60, 209 - 10 - 60 + 1 = 140 pixels remain.
        const QRect secondRect(rect.left() + column, rect.top(),
                               std::max(0, rect.right() - rect.left() - column + 1), rect.height());
        painter.setPen(colours.second);
        painter.drawText(secondRect, flags,
                         metrics.elidedText(second, Qt::ElideRight, secondRect.width()));
    }
    // Drops the clip and pen, so the next item is not cut to this rectangle.
    painter.restore();
}

void TwoColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool enabled = (option.state & QStyle::State_Enabled) != 0;
    // Highlighted text colours are used under the same two conditions, so text and background
    // change together.
    if (selected && enabled)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
    painter->setFont(option.font);
    PaintColumns(*painter, option.rect, index.data(Qt::DisplayRole).toString(), m_column,
                 ColoursFor(option.palette, selected, enabled, m_colour, QPalette::Text));
}

QSize TwoColumnDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const auto [first, second] = Split(index.data(Qt::DisplayRole).toString());
    const QFontMetrics& metrics = option.fontMetrics;
    const int firstWidth = kTextInset + metrics.horizontalAdvance(first);
    // A first part 50 wide gives 52 + 6 = 58, so column 60 counts, and a second part of 40 brings
    // the width to 100, plus 2 at the right. A first part of 70 gives 78 instead, past the column.
    const int width = second.isEmpty() ? firstWidth
                                       : std::max(firstWidth + kColumnGap, m_column) +
                                             metrics.horizontalAdvance(second);
    return {width + kTextInset, metrics.height() + kRowPadding};
}

}  // namespace pellumar
