#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "widgets/ui/UiResources.h"

namespace pellumar {

// Draws a state picture (playing, paused, converted...) in a 16-pixel place before the icon
// and text of one column of a list, asking the owner for each row's picture as the row is
// painted, so the pictures always show the state of the moment. A mark (SetMarkOf) may stand at
// the column's right end; the text then ends before it.
class StatePictureDelegate : public QStyledItemDelegate {
public:
    // The picture of the row of `index`, or none.
    using PictureOf = std::function<std::optional<UiResources::Picture>(const QModelIndex&)>;

    // The place the picture takes: 16 pixels and a gap before the file icon.
    static constexpr int kStateWidth = 18;
    // The place a mark takes at the right end of the column: a gap after the text and 12 pixels.
    static constexpr int kMarkWidth = 16;
    static constexpr int kMarkSize = 12;

    StatePictureDelegate(int column, PictureOf pictureOf, QObject* parent);

    // The mark of the row of `index` (an index of the picture's column), drawn at the column's
    // right end; none by default.
    void SetMarkOf(PictureOf markOf) { m_markOf = std::move(markOf); }
    // Where the mark of a row whose column cell is `cell` is drawn.
    static QRect MarkPlace(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    std::optional<UiResources::Picture> MarkOf(const QModelIndex& index) const;

    int m_column;
    PictureOf m_pictureOf;
    PictureOf m_markOf;
};

}  // namespace pellumar
