#pragma once

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/app/AfterRun.h"
#include "core/engine/BatchProgress.h"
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
// choices on worker threads, as many at once as the Options dialog's "Simultaneous
// conversions:" says ("Auto": the rule of ResolveJobCount). It lists every input with its
// output and state, asks before replacing an existing output (one question at a time, in list
// order), offers Stop as its Next button (which stops every running item), and keeps the three
// "When done:" choices, which the end of the run acts on. Rows stay in list order whatever
// order the items end in; a row that fails keeps why (the run's refusal or the engine's
// message) as its state's tooltip, and the status line tells it too.
//
// One item at a time, the bar, the percentage and the window title "%d%% [%d/%d] - %s" show
// the file being converted (back to 0 and the plain title when it ends) and its row reads
// "Converting"; the whole batch is shown beside them, by a second, thinner bar and after the
// engine's text in the status line (the batch's percentage and the time it still needs).
// Several at once, every running row shows its own percentage in the state column, and the
// bar, percentage, status line and title show the whole batch (weighted by the items'
// durations, "[%d/%d]" counting the items finished and running), followed by the time left
// once it can be told. The time left is held while the run waits for the overwrite answer.
//
// The engine's messages are shown in message boxes one at a time, except after the user's own
// Stop or a close, where they would only report what the user asked for.
//
// The run's reports come through a RunBridge as queued signals, so the page is only touched on
// the user-interface thread. Progress is shown at most every kPositionMs (the first report at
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
    // The whole batch's part done, in kBarSteps, while one item is converted at a time;
    // hidden with several at once, where ProgressBar shows the batch.
    QProgressBar* BatchBar() const { return m_batchBar; }
    // True when the run (or the last one) converts one item at a time.
    bool OneAtATime() const { return m_oneAtATime; }
    // True while the time left is held (the run waits for the user).
    bool TimeLeftHeld() const { return m_batch.Held(); }
    QCheckBox* OpenFolderBox() const { return m_openFolder; }
    QCheckBox* CloseBox() const { return m_closeDialog; }
    QCheckBox* ShutDownBox() const { return m_shutDown; }

    // The columns of the list.
    enum Column { kInputColumn, kOutputColumn, kStateColumn };

    // The shortest time between two positions shown.
    static constexpr int kPositionMs = 50;
    // The range of a bar that shows the whole batch: the batch in thousandths.
    static constexpr int kBarSteps = 1000;

    // "%d%% [%d/%d] - %s", then " - H:MM:SS left" when the time left is given.
    static QString ProgressTitle(int percent, int counted, int count, const QString& title,
                                 std::optional<double> secondsLeft);
    // `status`, then " - H:MM:SS left" when the time left is known.
    static QString StatusWithTimeLeft(const QString& status, std::optional<double> secondsLeft);
    // `status`, then " - all files: %d%%" and ", H:MM:SS left" when the time left is known:
    // the batch beside the file being converted.
    static QString StatusWithBatch(const QString& status, int batchPercent,
                                   std::optional<double> secondsLeft);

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
    // Shows the batch's progress now, or at the end of the current stretch.
    void ShowProgressSoon();
    // Shows where the batch stands: bar, percentage, status line, window title and the
    // running rows' percentages.
    void ShowProgress();
    // ShowProgress's two displays: the file being converted, or the whole batch.
    void ShowFileProgress();
    void ShowBatchProgress();
    // The status line: its base text with the batch's part after it.
    QString StatusText() const;
    // The end of a stretch: shows the progress that waited, if any.
    void OnPositionTimer();
    void SetStatus(const QString& text);
    double Now() const;
    std::optional<double> SecondsLeft() const;
    void OnStatus(int index, const QString& text);
    // The row and the status line read "Measuring loudness" while the item is measured.
    void OnMeasuring(int index, bool measuring);
    void OnMessage(int index, const QString& text);
    // Keeps why item `index` fails, once: the first reason is the one that counts.
    void KeepReason(int index, const QString& text);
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
    QProgressBar* m_batchBar = nullptr;
    QCheckBox* m_openFolder = nullptr;
    QCheckBox* m_closeDialog = nullptr;
    QCheckBox* m_shutDown = nullptr;

    RunBridge* m_bridge = nullptr;
    std::vector<ConversionItem*> m_items;
    RunSettings m_runSettings;
    std::unique_ptr<ConversionRun> m_run;
    BatchProgress m_batch{{}};
    std::chrono::steady_clock::time_point m_epoch = std::chrono::steady_clock::now();
    QString m_statusBase;      // the status line without the time left
    std::set<int> m_boldRows;  // the rows of the items being converted
    bool m_oneAtATime = true;
    // One at a time: the item whose reports the bar shows (-1: none), its total and position.
    int m_fileIndex = -1;
    qint64 m_fileTotalMs = 0;
    qint64 m_filePositionMs = 0;
    std::vector<QString> m_reasons;  // per item: why it failed, or empty
    bool m_userStopped = false;      // the user pressed Stop during this run
    // Progress not yet shown, while m_positionTimer runs.
    bool m_positionWaits = false;
    QTimer m_positionTimer;
    bool m_interrupted = false;
    bool m_stopping = false;

    QStringList m_messages;
    QPointer<QMessageBox> m_messageBox;
};

}  // namespace pellumar
