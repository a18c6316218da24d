#include "widgets/sheets/CPropertySheet2.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "widgets/ui/UiResources.h"

namespace pellumar {

CPropertySheet2::CPropertySheet2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setFont(UiResources::Instance().NormalFont());
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CPropertySheet2::AddPage(QWidget* page, const QString& title)
{
    m_tabs->addTab(page, title);
}

}  // namespace pellumar
