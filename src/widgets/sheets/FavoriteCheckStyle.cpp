#include "widgets/sheets/FavoriteCheckStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pellumar {

namespace {

QPixmap DrawPicture(bool favorite)
{
    constexpr int size = FavoriteCheckStyle::kPictureSize;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (!favorite)
        return pixmap;
    // Two round lobes meeting in a point at the bottom.
    QPainterPath heart;
    heart.moveTo(8, 14.5);
    heart.cubicTo(2, 10, 0.5, 7, 1.5, 4.5);
    heart.cubicTo(2.5, 1.5, 6.5, 1, 8, 4.5);
    heart.cubicTo(9.5, 1, 13.5, 1.5, 14.5, 4.5);
    heart.cubicTo(15.5, 7, 14, 10, 8, 14.5);
    heart.closeSubpath();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(150, 0, 0), 1));
    painter.setBrush(QColor(230, 20, 30));
    painter.drawPath(heart);
    return pixmap;
}

}  // namespace

FavoriteCheckStyle::FavoriteCheckStyle() : m_empty(Picture(false)), m_heart(Picture(true)) {}

QIcon FavoriteCheckStyle::Picture(bool favorite)
{
    return QIcon(DrawPicture(favorite));
}

void FavoriteCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const
{
    if (element != PE_IndicatorItemViewItemCheck) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool favorite = (option->state & State_On) != 0;
    const QRect place(option->rect.center().x() - kPictureSize / 2 + 1,
                      option->rect.center().y() - kPictureSize / 2 + 1, kPictureSize, kPictureSize);
    (favorite ? m_heart : m_empty).paint(painter, place);
}

int FavoriteCheckStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return kPictureSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace pellumar
