#include "widgets/sheets/COutputSheet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/COutputPage1.h"

namespace pellumar {

COutputSheet::COutputSheet(const ConversionItem& item, QWidget* parent) : CPropertySheet2(parent)
{
    m_page = new COutputPage1(this);
    AddPage(m_page, QStringLiteral("Output"));
    m_page->SetItem(&item);
    setWindowTitle(ToQString(FileNameOf(item.outputPath)));
    FitToContent();
}

QSize COutputSheet::Room() const
{
    const QWidget* host = parentWidget();
    const QScreen* screen = host != nullptr ? host->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return sizeHint();
    // The window manager's frame is not known before the sheet is shown: room is left for a
    // title bar and a border on every side.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize room =
        screen->availableGeometry().size() - QSize(2 * border, titleBar + 2 * border);
    return room.expandedTo(minimumSizeHint());
}

void COutputSheet::FitToContent()
{
    ensurePolished();
    QSize size = sizeHint();
    const QSize room = Room();
    // Cut short, the list scrolls down; its scroll bar takes its width beside the values.
    if (size.height() > room.height()) {
        const QWidget* list = m_page->InformationList();
        size.rwidth() += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    }
    resize(size.boundedTo(room));
}

}  // namespace pellumar
