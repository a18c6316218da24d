#pragma once

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/app/AfterRun.h"
#include "core/engine/ConversionRun.h"
#include "widgets/wizard/CPropertyPageEx2.h"
#include "widgets/wizard/WizardSources.h"

class QCheckBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QTreeWidget;

namespace pellumar {

class ConverterApp;
class RunBridge;

// The conversion page: becoming active converts the input list's items with the output page's
// choices, one after the other on a worker thread. It lists every input with its output and
// state, shows the current file's progress (bar, percentage, status line and the window
// title), asks before replacing an existing output, offers Stop as its Next button, and keeps
// the three "When done:" choices, which the end of the run acts on.
//
// The run's reports come through a RunBridge as queued signals, so the page is only touched on
// the user-interface thread. Positions are shown at most every kPositionMs (the first one at
// once, the last one of each stretch when it ends): the progress bar repaints at each visible
// step, and a run of many short files reports faster than the window could paint them. The run
// never outlives the page: closing the window asks first and the destructor stops the run and waits
// for its end.
//
// Threads: user-interface thread only.
class CConvertStep3 : public CPropertyPageEx2 {
    Q_OBJECT

public:
    CConvertStep3(ConverterApp& app, AfterRunActions& actions, ItemSource items,
                  RunSettingsSource run, QWidget* parent = nullptr);
    ~CConvertStep3() override;

    // Disables Back, makes Next "&Stop", fills a fresh list and starts the run.
    void OnSetActive() override;
    // Stop: asks the run to stop and stays on the page.
    int OnWizardNext() override;
    // While a run lasts, asks whether to stop it; yes stops it and waits for its end (see
    // StopAndWait), no keeps the window open. A run that ends while the question is open takes
    // the question away and keeps the window open on what the end shows. Without a run, the
    // window may close without a question.
    bool QueryClose() override;

    // True from the start of a run until its end has been handled.
    bool Running() const { return m_run != nullptr; }
    // Ends the run for a closing window: stops it and keeps a local event loop running until
    // the workers have ended (one may be waiting for the overwrite answer, which a stopping run
    // answers at once with a skip). The settings are copied back, but the after-run choices
    // are not acted on, the engine's last messages are not shown and RunFinished is not
    // emitted. Does nothing when no run lasts.
    void StopAndWait();
    // The first half of StopAndWait, which returns at once: the run is asked to stop, and its
    // end will be handled as StopAndWait handles it. For a window that ends from an event loop
    // that may lie above a question the run waits for; StopAndWait (or the destructor) later
    // waits for the end.
    void Interrupt();

    // The page's parts, for tests.
    QTreeWidget* List() const { return m_list; }
    QLabel* StatusLine() const { return m_status; }
    QLabel* Percentage() const { return m_percentage; }
    QProgressBar* ProgressBar() const { return m_progress; }
    QCheckBox* OpenFolderBox() const { return m_openFolder; }
    QCheckBox* CloseBox() const { return m_closeDialog; }
    QCheckBox* ShutDownBox() const { return m_shutDown; }

    // The columns of the list.
    enum Column { kInputColumn, kOutputColumn, kStateColumn };

    // The shortest time between two positions shown.
    static constexpr int kPositionMs = 50;

Q_SIGNALS:
    // The run has ended and its after-run step is done: what the wizard does next. After
    // PowerOffRefused the page shows the reason in a message box.
    void RunFinished(pellumar::AfterRun next);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildList();
    void FitColumns();
    void FillRows();
    void SetRowBold(int row, bool bold);
    void SetWindowTitle(const QString& title);

    // The bridge's reports.
    OverwriteAnswer AskOverwrite(const QString& fileName);
    void OnStarted(int index);
    void OnFinished(int index, int state);
    void OnTotal(int index, qint64 milliseconds);
    void OnPosition(int index, qint64 milliseconds);
    // Shows a position: bar, percentage and window title.
    void ShowPosition(int index, qint64 milliseconds);
    // The end of a stretch: shows the position that waited, if any.
    void OnPositionTimer();
    void OnStatus(int index, const QString& text);
    void OnMessage(int index, const QString& text);
    void OnEnded();

    // The engine's messages, one box at a time.
    void ShowNextMessage();

    ConverterApp& m_app;
    AfterRunActions& m_actions;
    ItemSource m_itemSource;
    RunSettingsSource m_runSource;

    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_percentage = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_openFolder = nullptr;
    QCheckBox* m_closeDialog = nullptr;
    QCheckBox* m_shutDown = nullptr;

    RunBridge* m_bridge = nullptr;
    std::vector<ConversionItem*> m_items;
    RunSettings m_runSettings;
    std::unique_ptr<ConversionRun> m_run;
    std::int64_t m_total = 0;  // the current file's length in ms
    std::set<int> m_boldRows;  // the rows of the items being converted
    // The latest position not yet shown, while m_positionTimer runs.
    bool m_positionWaits = false;
    int m_waitingIndex = 0;
    qint64 m_waitingMs = 0;
    QTimer m_positionTimer;
    bool m_interrupted = false;
    bool m_stopping = false;

    QStringList m_messages;
    QPointer<QMessageBox> m_messageBox;
};

}  // namespace pellumar
