#pragma once

#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "widgets/ui/UiResources.h"

namespace pellumar {

// Draws a state picture (playing, paused, converted...) in a 16-pixel place before the icon
// and text of one column of a list, asking the owner for each row's picture as the row is
// painted, so the pictures always show the state of the moment.
class StatePictureDelegate : public QStyledItemDelegate {
public:
    // The picture of the row of `index`, or none.
    using PictureOf = std::function<std::optional<UiResources::Picture>(const QModelIndex&)>;

    // The place the picture takes: 16 pixels and a gap before the file icon.
    static constexpr int kStateWidth = 18;

    StatePictureDelegate(int column, PictureOf pictureOf, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    int m_column;
    PictureOf m_pictureOf;
};

}  // namespace pellumar
