#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace pellumar {

// The style of a list whose rows' check boxes mark favourites: each check box is drawn as a
// 16x16 picture, empty when unchecked and a red heart when checked. Clicking the picture or
// pressing Space toggles it as with any check box list.
//
// Threads: GUI thread only. Set it on one view with setStyle; the view does not own it, so
// make the view its parent.
class FavoriteCheckStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kPictureSize = 16;

    FavoriteCheckStyle();

    // The two pictures, newly drawn: `favorite` false gives the empty one.
    static QIcon Picture(bool favorite);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

private:
    QIcon m_empty;
    QIcon m_heart;
};

}  // namespace pellumar
