/*
 * Paints a flat colour under the standard slider and, during a drag, reports the value and shows
 * it in a tooltip near the handle. QSlider does the dragging; the overrides add to it before or
 * after calling the base.
 */
#include "widgets/player/CVolumeSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace pellumar {

CVolumeSlider::CVolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::StrongFocus);
}

void CVolumeSlider::SetBackgroundColor(const QColor& colour)
{
    m_background = colour;
    update();
}

void CVolumeSlider::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before QSlider opens its own on the same widget.
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
    }
    QSlider::paintEvent(event);
}

void CVolumeSlider::mouseMoveEvent(QMouseEvent* event)
{
    // The base goes first, so value() below already reflects this move.
    QSlider::mouseMoveEvent(event);
    // The slider holds the mouse from a press on it to the release.
    if ((event->buttons() & Qt::LeftButton) == 0)
        return;
    Q_EMIT PositionTracking(value());
    if (isSliderDown()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        QToolTip::showText(mapToGlobal(handle.topLeft()), QString::number(value()), this);
    }
}

void CVolumeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Hidden on a release of whichever button, dragging or not.
    QSlider::mouseReleaseEvent(event);
    QToolTip::hideText();
}

}  // namespace pellumar
