#include "widgets/sheets/CPictureWnd.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "widgets/player/CVideoWnd.h"

namespace pellumar {

CPictureWnd::CPictureWnd(QWidget* parent)
    : QWidget(parent), m_background(palette().color(QPalette::Shadow))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CPictureWnd::LoadFromFile(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    SetPicture(reader.read());
    return HasPicture();
}

void CPictureWnd::SetPicture(QImage picture)
{
    m_picture = std::move(picture);
    m_shown = QImage();
    LayOut();
    update();
}

void CPictureWnd::Clear()
{
    SetPicture(QImage());
}

QSize CPictureWnd::PictureSize() const
{
    return HasPicture() ? m_picture.size() : QSize(0, 0);
}

void CPictureWnd::SetActualSize(bool actualSize)
{
    m_actualSize = actualSize;
    LayOut();
    update();
}

void CPictureWnd::SetShrinkLarge(bool shrink)
{
    m_shrinkLarge = shrink;
    LayOut();
    update();
}

void CPictureWnd::SetCentered(bool centered)
{
    m_centered = centered;
    LayOut();
    update();
}

void CPictureWnd::SetBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

bool CPictureWnd::Scaled() const
{
    return HasPicture() && m_pictureRect.size() != m_picture.size();
}

void CPictureWnd::Relayout()
{
    LayOut();
    update();
}

QRect CPictureWnd::Area() const
{
    return rect();
}

void CPictureWnd::LayOut()
{
    const QSize size = PictureSize();
    if (size.isEmpty()) {
        m_pictureRect = QRect();
        return;
    }
    const QRect area = Area();
    const bool fits = size.width() <= area.width() && size.height() <= area.height();
    if (m_actualSize && (fits || !m_shrinkLarge)) {
        QPoint corner = area.topLeft();
        if (m_centered) {
            corner.rx() = std::max(area.left(), area.left() + (area.width() - size.width()) / 2);
            corner.ry() = std::max(area.top(), area.top() + (area.height() - size.height()) / 2);
        }
        m_pictureRect = QRect(corner, size);
    } else {
        const VideoGeometry picture{size.width(), size.height(), 0.0f, 0};
        m_pictureRect = CVideoWnd::SurfaceRect(picture, QMargins(), area).value_or(QRect());
    }
    if (m_pictureRect.size() != m_picture.size() && !m_pictureRect.isEmpty()) {
        if (m_shown.size() != m_pictureRect.size()) {
            m_shown = m_picture.scaled(m_pictureRect.size(), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
        }
    } else {
        m_shown = QImage();
    }
}

void CPictureWnd::DrawPicture(QPainter& painter, const QRect& clip)
{
    const QRect visible = clip.intersected(m_pictureRect);
    if (!HasPicture() || visible.isEmpty())
        return;
    const QImage& shown = m_shown.isNull() ? m_picture : m_shown;
    painter.drawImage(visible, shown, visible.translated(-m_pictureRect.topLeft()));
}

void CPictureWnd::DrawContents(QPainter& painter)
{
    painter.fillRect(rect(), m_background);
    DrawPicture(painter, rect());
}

void CPictureWnd::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    DrawContents(painter);
}

void CPictureWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

}  // namespace pellumar
