#include "widgets/wizard/CConvertWizard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QUrl>
#include <QWindow>
#include <utility>

#include "core/app/AppSettings.h"
#include "core/app/ConverterApp.h"
#include "core/base/AppIdentity.h"
#include "core/base/PathText.h"
#include "core/catalog/Preset.h"
#include "core/engine/MediaQueries.h"
#include "desktop/FileManagerMenu.h"
#include "widgets/app/CAboutDialog.h"
#include "widgets/app/COptionsDialog.h"
#include "widgets/sheets/CPresetDialog.h"
#include "widgets/sheets/CPresetsSheet.h"
#include "widgets/ui/CLinkButton.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertStep4.h"

namespace pellumar {

namespace {

// Where the link buttons stand in the header band: distance of the left edge from the band's
// right edge, and width.
constexpr int kOptionsFromRight = 154;
constexpr int kPresetsFromRight = 104;
constexpr int kSupportFromRight = 54;
constexpr int kLinkWidth = 46;
constexpr int kLinkHeight = 20;

}  // namespace

CConvertWizard::CConvertWizard(ConverterApp& app, AfterRunActions& actions, QWidget* parent)
    : CPropertySheetEx2(parent), m_app(app), m_keepOnTop(app.Settings().keepOnTop)
{
    setWindowTitle(ToQString(kPlainTitle));
    setWindowIcon(UiResources::Instance().Icon(UiResources::Picture::Program));

    m_step1 = new CConvertStep1(app);
    // The crop dialog's "Detect" asks the engine for the file's black borders.
    m_step1->SetBorderDetection(
        [&engine = app.Engine()](const std::string& path,
                                 const std::atomic<bool>& stop) -> std::optional<QMargins> {
            BorderMargins margins;
            std::string error;
            if (!DetectBorders(engine, path, margins, error, [&stop] { return stop.load(); }))
                return std::nullopt;
            return QMargins(margins.left, margins.top, margins.right, margins.bottom);
        });
    m_step2 = new CConvertStep2(app, [this] { return m_step1->Items(); });
    m_presetEditor = [](Preset& preset, QWidget* parent) {
        CPresetDialog dialog(preset, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    m_step3 = new CConvertStep3(
        app, actions, [this] { return m_step1->Items(); },
        [this] { return m_step2->MakeRunSettings(); });
    m_step4 = new CConvertStep4(app, [this] { return m_step1->Items(); });
    AddPage(m_step1);
    AddPage(m_step2);
    AddPage(m_step3);
    AddPage(m_step4);
    connect(m_step3, &CConvertStep3::RunFinished, this, [this](AfterRun next) {
        UpdateCommands();
        if (next == AfterRun::Close || next == AfterRun::ShutDown)
            QDialog::accept();
        else
            SetActivePage(PageIndex(m_step4));
    });
    connect(this, &CPropertySheetEx2::ActivePageChanged, this, &CConvertWizard::UpdateCommands);

    m_optionsLink = new CLinkButton(tr("Options"), HeaderBand());
    m_optionsLink->setFont(UiResources::Instance().UnderlineFont());
    connect(m_optionsLink, &CLinkButton::Command, this, &CConvertWizard::Options);

    m_presetsLink = new CLinkButton(tr("Presets"), HeaderBand());
    m_presetsLink->setFont(UiResources::Instance().UnderlineFont());
    m_presetsLink->setToolTip(tr("Custom Presets"));
    connect(m_presetsLink, &CLinkButton::Command, this, &CConvertWizard::Presets);

    // "Support" opens a mail to the support address, like the menu's command.
    m_supportLink = new CLinkButton(tr("Support"), HeaderBand());
    m_supportLink->setFont(UiResources::Instance().UnderlineFont());
    m_supportLink->setToolTip(tr("Submit Your Questions"));
    connect(m_supportLink, &CLinkButton::Command, this, &CConvertWizard::Support);

    m_keepOnTopBox = new QCheckBox(tr("Keep this dialog on top"), this);
    m_keepOnTopBox->setChecked(m_keepOnTop);
    ButtonRow()->insertWidget(0, m_keepOnTopBox);
    connect(m_keepOnTopBox, &QCheckBox::toggled, this, &CConvertWizard::SetKeepOnTop);
    setWindowFlag(Qt::WindowStaysOnTopHint, m_keepOnTop);

    m_optionsAction = new QAction(tr("&Options..."), this);
    m_presetsAction = new QAction(tr("Presets..."), this);
    m_supportAction = new QAction(tr("Support"), this);
    m_webSiteAction = new QAction(tr("Web Site"), this);
    m_aboutAction = new QAction(tr("&About..."), this);
    connect(m_optionsAction, &QAction::triggered, this, &CConvertWizard::Options);
    connect(m_presetsAction, &QAction::triggered, this, &CConvertWizard::Presets);
    connect(m_supportAction, &QAction::triggered, this, &CConvertWizard::Support);
    connect(m_webSiteAction, &QAction::triggered, this, &CConvertWizard::WebSite);
    connect(m_aboutAction, &QAction::triggered, this, &CConvertWizard::About);

    // Shift+F10 opens the context menu of the focused control, as the menu key does.
    auto* contextKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(contextKey, &QShortcut::activated, this, [this] {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr || !isAncestorOf(target))
            target = this;
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &request);
    });

    resize(920, 640);
    setMinimumSize(640, 480);
    SetActivePage(0);

    // The command line's files and folders go into the input list.
    const ConvertCommandLineInfo& commandLine = app.CommandLine();
    if (!commandLine.paths.empty())
        m_step1->AddPaths(commandLine.paths, commandLine.includeSubfolders);
}

CConvertWizard::~CConvertWizard()
{
    // The run must not outlive the window it reports to.
    if (m_step3->Running())
        m_step3->StopAndWait();
    m_app.Settings().keepOnTop = m_keepOnTop;
}

QMenu* CConvertWizard::CreateMainMenu(QWidget* parent)
{
    UpdateCommands();
    auto* menu = new QMenu(parent);
    menu->addAction(m_optionsAction);
    menu->addAction(m_presetsAction);
    menu->addSeparator();
    menu->addAction(m_supportAction);
    menu->addAction(m_webSiteAction);
    menu->addSeparator();
    menu->addAction(m_aboutAction);
    return menu;
}

void CConvertWizard::Options()
{
    FileManagerMenu menu(UserFolders::Current());
    COptionsDialog dialog(m_app.Settings(), menu, m_app.ProgramFolder(), this);
    dialog.exec();
}

void CConvertWizard::Presets()
{
    if (m_step3->Running())
        return;
    CPresetsSheet sheet(m_app.Catalogue(), this);
    sheet.SetPresetEditor(m_presetEditor);
    // The manager opens on the format the output page shows, so its presets are in view.
    if (const Preset* shown = m_step2->CurrentPreset())
        sheet.SetStartFormat(&shown->format());
    const bool accepted = sheet.exec() == QDialog::Accepted;
    // The presets the output page lists are gone after OK, and after a Reset All however the
    // sheet ended.
    if (accepted || sheet.PresetsReset())
        m_step2->ReloadPresets();
}

void CConvertWizard::UpdateCommands()
{
    const bool idle = !m_step3->Running();
    m_presetsAction->setEnabled(idle);
    m_presetsLink->setEnabled(idle);
}

void CConvertWizard::Support()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(m_app.Settings().SupportMailAddress())));
}

void CConvertWizard::WebSite()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(m_app.Settings().webAddress)));
}

void CConvertWizard::About()
{
    const AppSettings& settings = m_app.Settings();
    CAboutDialog about(QString::fromStdString(settings.webAddress),
                       QString::fromStdString(settings.supportAddress),
                       QString::fromStdString(settings.SupportMailAddress()), this);
    about.exec();
}

void CConvertWizard::SetKeepOnTop(bool onTop)
{
    m_keepOnTop = onTop;
    if (m_keepOnTopBox->isChecked() != onTop)
        m_keepOnTopBox->setChecked(onTop);
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (windowHandle() == nullptr) {
        setWindowFlags(flags);  // no window yet: it is made with the flag
        return;
    }
    // setWindowFlags would make the window again, hiding it on the way, and a hidden dialog
    // ends its exec(). The window itself takes the flag as it is: on X11 the platform asks the
    // window manager for the "above" state (_NET_WM_STATE) of the mapped window.
    overrideWindowFlags(flags);
    windowHandle()->setFlags(flags);
}

void CConvertWizard::EndForStopSignal()
{
    // The run first, so that it asks nothing more while the loops unwind.
    if (m_step3->Running())
        m_step3->Interrupt();
    // Menus and dialogs run loops of their own above the wizard's; closed, they return to it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog != this && dialog->isVisible())
            dialog->reject();
    }
    // Not reject(): that would ask the pages first.
    QDialog::done(QDialog::Rejected);
}

void CConvertWizard::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateMainMenu(this);
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    menu->exec(fromKeyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos());
    delete menu;
}

void CConvertWizard::resizeEvent(QResizeEvent* event)
{
    CPropertySheetEx2::resizeEvent(event);
    PlaceLinks();
}

void CConvertWizard::showEvent(QShowEvent* event)
{
    CPropertySheetEx2::showEvent(event);
    PlaceLinks();
}

void CConvertWizard::PlaceLinks()
{
    // A text wider than its place grows to the left.
    const std::pair<CLinkButton*, int> links[] = {{m_optionsLink, kOptionsFromRight},
                                                  {m_presetsLink, kPresetsFromRight},
                                                  {m_supportLink, kSupportFromRight}};
    for (const auto& [link, fromRight] : links) {
        const int width = std::max(kLinkWidth, link->sizeHint().width());
        link->setGeometry(HeaderBand()->width() - fromRight - (width - kLinkWidth), 1, width,
                          kLinkHeight);
        link->raise();
    }
}

}  // namespace pellumar
