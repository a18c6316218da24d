#pragma once

#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <utility>

class QPainter;
class QPalette;

namespace pellumar {

// Draws list items whose text holds two columns: the part before the first tab character at
// the item's left edge (2 pixels in), the part after it from a fixed column. A selected item is
// drawn in the highlight colours, a disabled one in grey; otherwise the second column is drawn
// in the text colour or, for lists that set it so, in the dark shadow colour.
//
// Threads: GUI thread only.
class TwoColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class SecondColour {
        Text,        // the normal text colour
        DarkShadow,  // QPalette::Shadow, the dark shadow colour of the desktop's 3-D elements
    };

    // Left edge of the first column inside the item.
    static constexpr int kTextInset = 2;

    TwoColumnDelegate(int column, SecondColour colour, QObject* parent = nullptr);

    // The x of the second column, from the item's left edge.
    int Column() const { return m_column; }
    void SetColumn(int column) { m_column = column; }
    SecondColour Colour() const { return m_colour; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text before and after its first tab; the second part is empty without a tab.
    static std::pair<QString, QString> Split(const QString& text);

    // The colours of the two columns for an item in this state.
    struct Colours {
        QColor first;
        QColor second;
    };
    static Colours ColoursFor(const QPalette& palette, bool selected, bool enabled,
                              SecondColour colour, QPalette::ColorRole textRole);

    // Draws the two parts of `text` into `rect`, the second from `rect.left() + column`. The
    // first part is cut short with an ellipsis where it would run into the second column.
    static void PaintColumns(QPainter& painter, const QRect& rect, const QString& text, int column,
                             const Colours& colours);

private:
    int m_column;
    SecondColour m_colour;
};

}  // namespace pellumar
