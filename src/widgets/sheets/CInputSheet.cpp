#include "widgets/sheets/CInputSheet.h"

#include <QMessageBox>
#include <QTabWidget>
#include <tuple>

#include "core/base/PathText.h"
#include "widgets/sheets/CInputPage.h"
#include "widgets/sheets/CInputPage1.h"
#include "widgets/sheets/CInputPage2.h"
#include "widgets/sheets/CInputPage3.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {

CInputSheet::CInputSheet(ConverterApp& app, const ConversionItem& item, QWidget* parent,
                         Page firstPage)
    : CPropertySheet2(parent), m_copy(std::make_unique<ConversionItem>(item))
{
    const std::tuple<Page, CInputPage*, QString> pages[] = {
        {kSourcePage, new CInputPage1(this), QStringLiteral("Source")},
        {kClipPage, new CInputPage2(this), QStringLiteral("Clip")},
        {kVideoPage, new CInputPage3(app, this), QStringLiteral("Video")},
        {kAudioPage, new CInputPage4(app, this), QStringLiteral("Audio")},
        {kMetadataPage, new CInputPage5(this), QStringLiteral("Metadata")},
    };
    for (const auto& [id, page, title] : pages) {
        AddPage(page, title);
        page->SetItem(m_copy.get());
        m_pages.push_back(page);
        m_byId[id] = page;
    }
    setWindowTitle(QStringLiteral("Settings - %1").arg(ToQString(FileNameOf(m_copy->inputPath))));

    // A page counts as opened once the user has seen it.
    connect(Tabs(), &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_pages.size())
            m_pages[static_cast<std::size_t>(index)]->MarkOpened();
    });
    CInputPage* first = m_byId[firstPage] != nullptr ? m_byId[firstPage] : m_pages.front();
    Tabs()->setCurrentWidget(first);
    first->MarkOpened();
    m_pages.front()->MarkOpened();  // the Source page always applies
}

CInputSheet::~CInputSheet() = default;

CInputPage* CInputSheet::PageAt(Page page) const
{
    return m_byId[page];
}

void CInputSheet::SetBorderDetection(BorderDetection detection)
{
    static_cast<CInputPage3*>(m_byId[kVideoPage])->SetBorderDetection(std::move(detection));
}

void CInputSheet::accept()
{
    // Each page applies to a trial copy first, so a refusal leaves the copy as it was.
    ConversionItem trial = *m_copy;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CInputPage* page = m_pages[i];
        if (!page->Opened())
            continue;
        page->SetItemQuietly(&trial);
        QString prompt;
        const bool applied = page->Apply(prompt);
        page->SetItemQuietly(m_copy.get());
        if (!applied) {
            Tabs()->setCurrentIndex(static_cast<int>(i));
            ShowMessage(this, QMessageBox::Warning, prompt);
            return;
        }
    }
    *m_copy = std::move(trial);
    CPropertySheet2::accept();
}

}  // namespace pellumar
