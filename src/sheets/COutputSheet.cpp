/*
 * Builds a property sheet with one page for a conversion item's output, titled with the file name;
 * the item is borrowed.
 */
#include "sheets/COutputSheet.h"

#include "engine/ConversionItem.h"
#include "sheets/COutputPage1.h"

namespace pellumar {

COutputSheet::COutputSheet(const ConversionItem& item, QWidget* parent) : CPropertySheet2(parent)
{
    m_page = new COutputPage1(this);
    AddPage(m_page, QStringLiteral("Output"));
    m_page->SetItem(&item);
    setWindowTitle(FileNamePart(item.outputPath));
}

}  // namespace pellumar
