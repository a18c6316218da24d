/*
 * Builds one tab for each group of the catalogue and carries out the work that spans pages or
 * needs a file dialog. Edits and imports stay in the pages until accept commits them, while a
 * confirmed reset goes to the catalogue at once. Import and export start as page signals; an
 * import is offered to the pages in turn, an export takes the list of the page that asked.
 */
#include "widgets/sheets/CPresetsSheet.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetExchange.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/shell/CFileDialogEx.h"
#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

const QStringList& PresetFileFilters()
{
    // Built on the first call and kept, so the texts stay in the language active at that moment.
    static const QStringList filters = {QObject::tr("Presets (*.xml)"),
                                        QObject::tr("All Files (*)")};
    return filters;
}

}  // namespace

CPresetsSheet::CPresetsSheet(MediaCatalogue& catalogue, QWidget* parent)
    : CPropertySheet2(parent), m_catalogue(catalogue)
{
    setWindowTitle(tr("Presets"));
    for (const auto& group : catalogue.Groups()) {
        auto* page = new CPresetsPage(*group, this);
        AddPage(page, ToQString(group->Name()));
        // Same order as the tabs: SetStartFormat uses a position in m_pages as the tab index.
        m_pages.push_back(page);
        connect(page, &CPresetsPage::ImportRequested, this, &CPresetsSheet::Import);
        // The signal carries no argument, so the lambda captures the page whose list is to be
        // written.
        connect(page, &CPresetsPage::ExportRequested, this, [this, page] { Export(*page); });
    }

    // "Reset All" stands at the left end of the row of OK and Cancel.
    m_resetAll = new QPushButton(tr("Reset All"), this);
    m_resetAll->setFont(UiResources::Instance().NormalFont());
    // Push buttons in a dialog are auto-default, so Enter would press this one whenever it had the
    // focus.
    m_resetAll->setAutoDefault(false);
    if (auto* layout = qobject_cast<QBoxLayout*>(this->layout())) {
        // The button box leaves its old place first, then joins the new row behind a stretch that
        // keeps it at the right.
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

void CPresetsSheet::SetStartFormat(const OutputFormat* format)
{
    if (format == nullptr)
        return;
    for (std::size_t index = 0; index < m_pages.size(); ++index) {
        // A page that refuses the format changes nothing, so trying them in turn is harmless. If
        // the third page accepts, index is 2 and the third tab opens.
        if (m_pages[index]->ChooseFormat(format)) {
            Tabs()->setCurrentIndex(static_cast<int>(index));
            return;
        }
    }
}

CPresetsPage* CPresetsSheet::PageAt(int index) const
{
    // Tested before the cast, since -1 would turn into a huge unsigned index. With three pages, 0
    // to 2 are valid and 3 gives null.
    if (index < 0 || index >= PageCount())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)];
}

void CPresetsSheet::ResetAll()
{
    // The user's own presets go for good, and Cancel does not bring them back: ask first.
    QMessageBox question(QMessageBox::Question, ProgramTitle(),
                         tr("Reset all presets to the built-in ones? Your own presets will be "
                            "lost."),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    FitTitle(question);
    if (question.exec() != QMessageBox::Yes)
        return;
    for (CPresetsPage* page : m_pages)
        page->ResetAll();
    // Stays set until the sheet is destroyed, so the caller can still ask after Cancel.
    m_presetsReset = true;
}

void CPresetsSheet::Import()
{
    CFileDialogEx dialog(CFileDialogEx::Mode::Open, this);
    dialog.SetTitle(tr("Import Presets"));
    dialog.SetNameFilters(PresetFileFilters());
    if (!dialog.Run() || dialog.Paths().isEmpty())
        return;
    // New names are made unique against what the pages show now, not what the catalogue holds.
    PresetNamesByFormat names;
    for (const CPresetsPage* page : m_pages)
        page->AddWorkingNames(names);
    PresetImport import = ImportPresets(m_catalogue, ToStdString(dialog.Paths().front()), names);
    // Returns before any page is touched, so a refused file leaves every working list as it was.
    if (!import.error.empty()) {
        ShowMessage(this, QMessageBox::Warning, ToQString(import.error));
        return;
    }
    for (ImportedPresets& imported : import.formats) {
        for (CPresetsPage* page : m_pages) {
            // The first page that knows the format takes the presets; going on would only offer
            // them to pages of other categories.
            if (page->AppendImported(imported))
                break;
        }
    }
    ShowMessage(this, QMessageBox::Information, ToQString(ImportSummary(import)));
}

void CPresetsSheet::Export(CPresetsPage& page)
{
    const ExportList list = page.WorkingList();
    // Also covers a page with no format chosen, whose list is empty, so list.format is not used
    // below in that case.
    if (list.presets.empty())
        return;
    CFileDialogEx dialog(CFileDialogEx::Mode::Save, this);
    dialog.SetTitle(tr("Export Presets"));
    dialog.SetNameFilters(PresetFileFilters());
    dialog.SetDefaultExtension(QStringLiteral("xml"));
    // A display name may hold a "/", which a file name cannot.
    QString name = ToQString(list.format->DisplayName());
    // A format shown as "A/B" gets the suggested name "A-B Presets.xml".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    dialog.SetFileName(tr("%1 Presets.xml").arg(name));
    if (!dialog.Run() || dialog.Paths().isEmpty())
        return;
    const PresetExport written =
        ExportPresets(m_catalogue, ToStdString(dialog.Paths().front()), {&list, 1});
    if (written.result != PresetWriteResult::Written)
        ShowMessage(this, QMessageBox::Warning, ToQString(written.error));
}

void CPresetsSheet::accept()
{
    // Commits come before the base call, so whoever reacts to the sheet closing finds the
    // catalogue up to date.
    for (CPresetsPage* page : m_pages)
        page->Commit();
    CPropertySheet2::accept();
}

}  // namespace pellumar
