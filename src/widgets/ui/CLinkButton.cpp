#include "widgets/ui/CLinkButton.h"

#include <QDesktopServices>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>

namespace pellumar {

CLinkButton::CLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &CLinkButton::OnClicked);
}

QSize CLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 4};
}

QColor CLinkButton::TextColor() const
{
    // The mouse still enters and leaves a disabled widget: only an enabled link answers it.
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    return m_hovered ? QColor(255, 0, 0) : QColor(0, 0, 255);
}

void CLinkButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setFont(font());
    painter.setPen(TextColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

void CLinkButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CLinkButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CLinkButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The hand promises a click that a disabled link does not take.
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QAbstractButton::changeEvent(event);
}

void CLinkButton::OnClicked()
{
    if (m_address.isEmpty()) {
        Q_EMIT Command();
        return;
    }
    const bool opened = QDesktopServices::openUrl(QUrl(m_address));
    Q_EMIT AddressOpened(m_address, opened);
}

}  // namespace pellumar
