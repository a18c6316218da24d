#include "widgets/player/CVideoSurface.h"

#include <QPainter>

namespace pellumar {

CVideoSurface::CVideoSurface(QWidget* parent) : QWidget(parent)
{
    // A window of its own for the engine, without turning the parents into native windows.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void CVideoSurface::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColourKey());
}

}  // namespace pellumar
