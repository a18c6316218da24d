#include "widgets/sheets/COutputSheet.h"

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/COutputPage1.h"

namespace pellumar {

COutputSheet::COutputSheet(const ConversionItem& item, QWidget* parent) : CPropertySheet2(parent)
{
    m_page = new COutputPage1(this);
    AddPage(m_page, QStringLiteral("Output"));
    m_page->SetItem(&item);
    setWindowTitle(ToQString(FileNameOf(item.outputPath)));
}

}  // namespace pellumar
