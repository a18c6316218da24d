#include "widgets/sheets/CPresetsSheet.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include "core/base/AppIdentity.h"
#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

CPresetsSheet::CPresetsSheet(MediaCatalogue& catalogue, QWidget* parent) : CPropertySheet2(parent)
{
    setWindowTitle(tr("Presets"));
    for (const auto& group : catalogue.Groups()) {
        auto* page = new CPresetsPage(*group, this);
        AddPage(page, ToQString(group->Name()));
        m_pages.push_back(page);
    }

    // "Reset All" stands at the left end of the row of OK and Cancel.
    m_resetAll = new QPushButton(tr("Reset All"), this);
    m_resetAll->setFont(UiResources::Instance().NormalFont());
    m_resetAll->setAutoDefault(false);
    if (auto* layout = qobject_cast<QBoxLayout*>(this->layout())) {
        layout->removeWidget(Buttons());
        auto* row = new QHBoxLayout;
        row->addWidget(m_resetAll);
        row->addStretch(1);
        row->addWidget(Buttons());
        layout->addLayout(row);
    }
    connect(m_resetAll, &QPushButton::clicked, this, &CPresetsSheet::ResetAll);
    resize(860, 520);
}

void CPresetsSheet::SetPresetEditor(const PresetEditor& editor)
{
    for (CPresetsPage* page : m_pages)
        page->SetPresetEditor(editor);
}

CPresetsPage* CPresetsSheet::PageAt(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

void CPresetsSheet::ResetAll()
{
    // The user's own presets go for good, and Cancel does not bring them back: ask first.
    QMessageBox question(QMessageBox::Question, ToQString(kPlainTitle),
                         tr("Reset all presets to the built-in ones? Your own presets will be "
                            "lost."),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    for (CPresetsPage* page : m_pages)
        page->ResetAll();
    m_presetsReset = true;
}

void CPresetsSheet::accept()
{
    for (CPresetsPage* page : m_pages)
        page->Commit();
    CPropertySheet2::accept();
}

}  // namespace pellumar
