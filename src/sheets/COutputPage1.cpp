/*
 * Shows one item's output file on a property page: icon, name, information list and folder.
 * SetItem stores the item and Load fills the widgets from it, or empties them when there is none.
 * The two path helpers split the stored path and convert it for display, and the sheet uses one of
 * them for its title.
 */
#include "sheets/COutputPage1.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "engine/ConversionItem.h"
#include "sheets/CInformationList.h"
#include "ui/UiResources.h"

namespace pellumar {

namespace {

// Paths are kept as the file system's bytes; decodeName turns them into text by Qt's file name
// encoding.
QString FromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// A path without a slash is returned whole.
QString FileNamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return FromPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

// /out/a.avi gives /out. A file directly under the root gives /, where a plain cut at the slash
// would give nothing, and a bare name has no folder.
QString FolderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return FromPath(path.substr(0, slash));
}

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
    // The row of the list and the column of the name take the spare space when the page grows.
    layout->setRowStretch(1, 1);
}

// The pointer is borrowed, not copied: the item must stay alive as long as the page may load from
// it. Null empties the page.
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
    const QString path = FromPath(m_item->outputPath);
    // The icon is chosen from the path, so it can be shown before the output has been written.
    m_icon->setPixmap(UiResources::Instance().FileIcon(path).pixmap(16, 16));
    m_name->setText(FileNamePart(m_item->outputPath));
    m_list->SetInfo(m_item->outputInfo);
    m_folder->setText(FolderPart(m_item->outputPath));
    // setText leaves the cursor at the end, which would scroll a long text to its tail; moving it
    // back shows the beginning.
    m_name->setCursorPosition(0);
    m_folder->setCursorPosition(0);
}

}  // namespace pellumar
