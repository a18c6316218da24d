#include "widgets/sheets/COutputPage1.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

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
        return;
    }
    const QString path = ToQString(m_item->outputPath);
    m_icon->setPixmap(UiResources::Instance().FileIcon(path).pixmap(16, 16));
    m_name->setText(ToQString(FileNameOf(m_item->outputPath)));
    m_list->SetInfo(m_item->outputInfo);
    m_folder->setText(ToQString(FolderPart(m_item->outputPath)));
    m_name->setCursorPosition(0);
    m_folder->setCursorPosition(0);
}

}  // namespace pellumar
