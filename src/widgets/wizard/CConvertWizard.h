#pragma once

#include <utility>

#include "widgets/sheets/PresetEditor.h"
#include "widgets/wizard/CPropertySheetEx2.h"

class QAction;
class QCheckBox;
class QMenu;

namespace pellumar {

class AfterRunActions;
class CConvertStep1;
class CConvertStep2;
class CConvertStep3;
class CConvertStep4;
class CLinkButton;
class ConverterApp;

// The program's window: the four-page conversion wizard (input files, output settings,
// conversion, converted files) with the "Options", "Presets" and "Support" links, "Keep this dialog
// on top" and the main menu on a right click ("&Options...", "Presets...", "Support", "Web Site",
// "&About...").
//
// The command line's paths are handed to the input page when the wizard is made. Closing the
// wizard during a run asks whether to stop it; the run has ended before the window goes.
//
// Threads: GUI thread only.
class CConvertWizard : public CPropertySheetEx2 {
    Q_OBJECT

public:
    // `actions` carries out the after-run choices (file manager, power off).
    CConvertWizard(ConverterApp& app, AfterRunActions& actions, QWidget* parent = nullptr);
    ~CConvertWizard() override;

    CConvertStep1* InputPage() const { return m_step1; }
    CConvertStep2* OutputPage() const { return m_step2; }
    CConvertStep3* ConversionPage() const { return m_step3; }
    CConvertStep4* ResultsPage() const { return m_step4; }

    CLinkButton* OptionsLink() const { return m_optionsLink; }
    CLinkButton* PresetsLink() const { return m_presetsLink; }
    CLinkButton* SupportLink() const { return m_supportLink; }
    QCheckBox* KeepOnTopBox() const { return m_keepOnTopBox; }

    // The "_Main_" menu, owned by the caller; its items run the wizard's commands.
    QMenu* CreateMainMenu(QWidget* parent);
    QAction* OptionsAction() const { return m_optionsAction; }
    QAction* PresetsAction() const { return m_presetsAction; }
    QAction* SupportAction() const { return m_supportAction; }
    QAction* WebSiteAction() const { return m_webSiteAction; }
    QAction* AboutAction() const { return m_aboutAction; }

    // The editor the presets manager runs for Add and Edit; the Preset Settings dialog at first.
    void SetPresetEditor(PresetEditor editor) { m_presetEditor = std::move(editor); }

public Q_SLOTS:
    // Runs the Options dialog: the default file filter and the file managers' "Convert Video..."
    // command for the running user.
    void Options();
    // Runs the presets manager; after OK (or a Reset All) the output page lists the presets
    // anew. Does nothing while a conversion run lasts, since the run uses the catalogue.
    void Presets();
    void Support();
    void WebSite();
    void About();
    // Remembers the choice and keeps the window above others (or not) at once, without
    // closing or hiding it, so a running exec() goes on.
    void SetKeepOnTop(bool onTop);
    // Ends the window for a stop signal (SIGINT, SIGTERM, SIGHUP): a run in progress is asked to
    // stop as closing the window does after the user said Yes (no question, no "When done:"
    // action), open menus and dialogs are closed, and exec() returns; the destructor then waits
    // for the run's end. Called through a queued call from the signal thread.
    void EndForStopSignal();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceLinks();
    // The commands that a run forbids are enabled only while none lasts.
    void UpdateCommands();

    ConverterApp& m_app;
    CConvertStep1* m_step1 = nullptr;
    CConvertStep2* m_step2 = nullptr;
    CConvertStep3* m_step3 = nullptr;
    CConvertStep4* m_step4 = nullptr;
    CLinkButton* m_optionsLink = nullptr;
    CLinkButton* m_presetsLink = nullptr;
    CLinkButton* m_supportLink = nullptr;
    QCheckBox* m_keepOnTopBox = nullptr;
    QAction* m_optionsAction = nullptr;
    QAction* m_presetsAction = nullptr;
    QAction* m_supportAction = nullptr;
    QAction* m_webSiteAction = nullptr;
    QAction* m_aboutAction = nullptr;
    PresetEditor m_presetEditor;
    bool m_keepOnTop = false;
    bool m_started = false;
};

}  // namespace pellumar
