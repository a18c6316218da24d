/*
 * Supplies the default page order and menu placement of wizard pages; the sheet range-checks the
 * index that Next and Back return.
 */
#include "widgets/wizard/CPropertyPageEx2.h"

#include <QMenu>
#include <utility>

#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {

CPropertyPageEx2::CPropertyPageEx2(QString headerTitle, QString headerSubtitle, QWidget* parent)
    : QWidget(parent),
      m_headerTitle(std::move(headerTitle)),
      m_headerSubtitle(std::move(headerSubtitle))
{
}

int CPropertyPageEx2::OnWizardNext()
{
    // On the last page this is PageCount(), which SetActivePage ignores.
    return m_sheet != nullptr ? m_sheet->PageIndex(this) + 1 : kStay;
}

int CPropertyPageEx2::OnWizardBack()
{
    // Page 0 yields -1, the same value as kStay.
    return m_sheet != nullptr ? m_sheet->PageIndex(this) - 1 : kStay;
}

void CPropertyPageEx2::PopupMenu(QMenu* menu, const QPoint& globalPos, bool fromKeyboard)
{
    menu->exec(fromKeyboard ? mapToGlobal(QPoint(5, 5)) : globalPos);
}

}  // namespace pellumar
