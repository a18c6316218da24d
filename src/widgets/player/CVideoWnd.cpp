/*
 * Works out where the engine's picture goes inside a black window and moves a child surface there.
 * A resize or a reported size change leads to LayoutSurface(), which asks the stored source for
 * the geometry, passes it with the crop margins to the static SurfaceRect(), then applies the
 * rectangle or hides the surface. SurfaceRect() touches no members, so the placement depends on
 * its arguments alone. New crop margins or a new source change nothing on screen until the next
 * layout.
 */
#include "widgets/player/CVideoWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/player/CVideoSurface.h"

namespace pellumar {

namespace {

// An odd value goes up by one.
qint64 MadeEven(qint64 value)
{
    // 853 becomes 854, while 854 stays as it is.
    return value + value % 2;
}

// A truncated size, kept within what a widget size can hold (0 for nothing left).
qint64 Truncated(double size)
{
    const double whole = std::trunc(size);
    // Written as a negated test so that NaN, for which each comparison is false, also gives 0.
    if (!(whole > 0))
        return 0;
    // The cap keeps the cast defined and leaves room for the later products: a client side of at
    // most about 2.1e9 times 1e9 still fits in 64 bits.
    return static_cast<qint64>(std::min(whole, 1e9));
}

}  // namespace

CVideoWnd::CVideoWnd(QWidget* parent) : QWidget(parent), m_surface(new CVideoSurface(this))
{
    // Qt no longer erases the background, so paintEvent must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void CVideoWnd::SetGeometrySource(VideoGeometrySource source)
{
    m_source = std::move(source);
}

std::optional<QRect> CVideoWnd::SurfaceRect(const VideoGeometry& video, const QMargins& crop,
                                            const QRect& client)
{
    qint64 width = video.width;
    qint64 height = video.height;
    if (width <= 0 || height <= 0)
        return std::nullopt;

    // The display aspect widens or heightens the picture; the value changed is made even.
    const double aspect = video.aspect;
    if (aspect > 0.01) {
        // 720 x 576 with aspect 1.25 stays 720 wide; with aspect 1.5 the width becomes 864.
        if (aspect >= 1.0)
            width = MadeEven(Truncated(aspect * static_cast<double>(height)));
        else
            height = MadeEven(Truncated(static_cast<double>(width) / aspect));
    }

    width -= qint64{crop.left()} + crop.right();
    height -= qint64{crop.top()} + crop.bottom();
    if (width <= 0 || height <= 0)
        return std::nullopt;

    const qint64 clientWidth = client.width();
    const qint64 clientHeight = client.height();
    bool fit = true;
    if (video.zoom > 0) {
        const double zoom = video.zoom;
        width = Truncated(zoom * static_cast<double>(width) * 0.01);
        height = Truncated(zoom * static_cast<double>(height) * 0.01);
        if (width <= 0 || height <= 0)
            return std::nullopt;
        // 1920 x 1080 at zoom 50 gives 960 x 540, which a 1280 x 720 client shows unfitted at x
        // 160, y 90.
        fit = width > clientWidth || height > clientHeight;
    }
    if (fit) {
        // Integer arithmetic: the exact truncations of client width / ratio and of client
        // height * ratio, with ratio = width / height.
        const qint64 fittedHeight = MadeEven(clientWidth * height / width);
        if (fittedHeight > clientHeight) {
            width = MadeEven(clientHeight * width / height);
            height = clientHeight;
        } else {
            width = clientWidth;
            height = fittedHeight;
        }
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;

    // Centred, but never left of or above the client's edge.
    const qint64 right = qint64{client.left()} + clientWidth;
    const qint64 bottom = qint64{client.top()} + clientHeight;
    qint64 x = client.left() + (clientWidth - width) / 2;
    if (x < client.left())
        x = client.left();
    if (x + width > right)
        x = right - width;
    qint64 y = client.top() + (clientHeight - height) / 2;
    if (y < client.top())
        y = client.top();
    if (y + height > bottom)
        y = bottom - height;
    return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                 static_cast<int>(height));
}

void CVideoWnd::LayoutSurface()
{
    const VideoGeometry video = m_source ? m_source() : VideoGeometry{};
    const std::optional<QRect> place = SurfaceRect(video, m_crop, rect());
    if (!place) {
        m_shown = QSize();
        m_surface->hide();
        return;
    }
    m_shown = place->size();
    m_surface->setGeometry(*place);
    m_surface->show();
}

void CVideoWnd::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void CVideoWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutSurface();
}

void CVideoWnd::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CVideoWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called, as it would treat the event as another press.
    event->accept();
    Q_EMIT DoubleClicked();
}

}  // namespace pellumar
