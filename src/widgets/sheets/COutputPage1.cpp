#include "widgets/sheets/COutputPage1.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

// The width at which `edit` shows all of its text: its own hint, which leaves room for 17 "x",
// with the text in place of those.
int WidthShowingAll(const QLineEdit* edit)
{
    const QFontMetrics metrics = edit->fontMetrics();
    const int chrome = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // One more pixel for the text cursor at its end.
    return chrome + metrics.horizontalAdvance(edit->text()) + 1;
}

}  // namespace

COutputPage1::COutputPage1(QWidget* parent) : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("outputName"));
    // The sheet's result is not used, so a changed name would be lost: the field only shows.
    m_name->setReadOnly(true);
    m_list = new CInformationList(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->SetSizedToContent(true);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("outputFolder"));
    m_folder->setReadOnly(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_icon, 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Folder:"), this), 2, 0, 1, 2);
    layout->addWidget(m_folder, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    m_layout = layout;
}

QSize COutputPage1::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    const QMargins margins = m_layout->contentsMargins();
    const int sides = margins.left() + margins.right();
    // The name sits right of the icon; the folder spans the page.
    const int nameRow = m_icon->width() + m_layout->horizontalSpacing() + WidthShowingAll(m_name);
    hint.setWidth(std::max({hint.width(), sides + nameRow, sides + WidthShowingAll(m_folder)}));
    return hint;
}

void COutputPage1::SetItem(const ConversionItem* item)
{
    m_item = item;
    Load();
}

void COutputPage1::Load()
{
    if (m_item == nullptr) {
        m_icon->clear();
        m_name->clear();
        m_list->clear();
        m_folder->clear();
        updateGeometry();
        return;
    }
    const QString path = ToQString(m_item->outputPath);
    m_icon->setPixmap(UiResources::Instance().FileIcon(path).pixmap(16, 16));
    m_name->setText(ToQString(FileNameOf(m_item->outputPath)));
    m_list->SetInfo(m_item->outputInfo);
    m_folder->setText(ToQString(FolderPart(m_item->outputPath)));
    m_name->setCursorPosition(0);
    m_folder->setCursorPosition(0);
    updateGeometry();
}

}  // namespace pellumar
