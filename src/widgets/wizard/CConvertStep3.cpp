#include "widgets/wizard/CConvertStep3.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>
#include <thread>
#include <utility>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/base/ThreadPriority.h"
#include "core/engine/BatchEstimate.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/JobCount.h"
#include "core/engine/RunBridge.h"
#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/COverwriteDialog.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {

CConvertStep3::CConvertStep3(ConverterApp& app, AfterRunActions& actions, ItemSource items,
                             RunSettingsSource run, QWidget* parent)
    : CPropertyPageEx2(tr("Converting"), tr("Converting files, please wait..."), parent),
      m_app(app),
      m_actions(actions),
      m_itemSource(std::move(items)),
      m_runSource(std::move(run))
{
    BuildList();

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setMinimumWidth(1);  // long file names must not widen the page
    m_percentage = new QLabel(this);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percentage->setMinimumWidth(m_percentage->fontMetrics().horizontalAdvance("100%") + 8);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // The whole batch beside the file being converted: thinner, so the file's bar leads.
    m_batchBar = new QProgressBar(this);
    m_batchBar->setTextVisible(false);
    m_batchBar->setRange(0, kBarSteps);
    m_batchBar->setValue(0);
    m_batchBar->setFixedHeight(std::max(4, m_progress->sizeHint().height() / 3));
    m_batchBar->setToolTip(tr("All files"));

    const AppSettings& settings = m_app.Settings();
    m_openFolder = new QCheckBox(tr("Open the output folder"), this);
    m_openFolder->setChecked(settings.openOutputFolder);
    m_closeDialog = new QCheckBox(tr("Close this dialog"), this);
    m_closeDialog->setChecked(settings.autoClose);
    m_shutDown = new QCheckBox(tr("Shutdown the computer"), this);
    m_shutDown->setChecked(settings.autoShutdown);
    // Each click is kept at once; the end of the run reads the boxes again.
    connect(m_openFolder, &QCheckBox::toggled, this,
            [this](bool on) { m_app.Settings().openOutputFolder = on; });
    connect(m_closeDialog, &QCheckBox::toggled, this,
            [this](bool on) { m_app.Settings().autoClose = on; });
    connect(m_shutDown, &QCheckBox::toggled, this,
            [this](bool on) { m_app.Settings().autoShutdown = on; });

    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_percentage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(statusRow);
    layout->addWidget(m_progress);
    layout->addSpacing(2);
    layout->addWidget(m_batchBar);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(tr("When done:"), this));
    layout->addWidget(m_openFolder);
    layout->addWidget(m_closeDialog);
    layout->addWidget(m_shutDown);

    m_bridge = new RunBridge(
        [this](int, const QString& fileName) { return AskOverwrite(fileName); }, this);
    connect(m_bridge, &RunBridge::Started, this, &CConvertStep3::OnStarted);
    connect(m_bridge, &RunBridge::Finished, this, &CConvertStep3::OnFinished);
    connect(m_bridge, &RunBridge::Total, this, &CConvertStep3::OnTotal);
    connect(m_bridge, &RunBridge::Position, this, &CConvertStep3::OnPosition);
    connect(m_bridge, &RunBridge::Status, this, &CConvertStep3::OnStatus);
    connect(m_bridge, &RunBridge::Message, this, &CConvertStep3::OnMessage);
    connect(m_bridge, &RunBridge::Ended, this, &CConvertStep3::OnEnded);
    connect(m_bridge, &RunBridge::Measuring, this, &CConvertStep3::OnMeasuring);
    m_positionTimer.setSingleShot(true);
    m_positionTimer.setInterval(kPositionMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &CConvertStep3::OnPositionTimer);
}

CConvertStep3::~CConvertStep3()
{
    if (!m_run)
        return;
    // The page is going: its widgets take no more reports, and no event loop is run here.
    // Only the bridge's own posted calls are delivered, so that a worker waiting for the
    // overwrite answer gets it (a stopping run answers at once) and the end report arrives.
    disconnect(m_bridge, nullptr, this, nullptr);
    m_run->Stop();
    bool ended = false;
    const QMetaObject::Connection end =
        connect(m_bridge, &RunBridge::Ended, m_bridge, [&ended] { ended = true; });
    while (!ended) {
        QCoreApplication::sendPostedEvents(m_bridge, QEvent::MetaCall);
        if (!ended)
            QThread::msleep(5);
    }
    disconnect(end);
    m_run->Wait();
    m_run.reset();
}

void CConvertStep3::BuildList()
{
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({tr("Input"), tr("Output"), tr("State")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->installEventFilter(this);
}

bool CConvertStep3::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        FitColumns();
    return CPropertyPageEx2::eventFilter(watched, event);
}

void CConvertStep3::FitColumns()
{
    // "Input" and "Output" share the width less the State column's, which is 80 pixels or, when
    // that is less, what the running row's bold "Converting" needs beside its picture; "State"
    // has the rest. The width is taken as if the vertical scroll bar were shown, so a long list
    // does not scroll sideways.
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const int width = std::max(0, m_list->width() - 2 * m_list->frameWidth() - scrollBar);
    QFont bold = m_list->font();
    bold.setBold(true);
    const int margin = m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list);
    const int icon = m_list->iconSize().isValid()
                         ? m_list->iconSize().width()
                         : m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
    const int converting =
        QFontMetrics(bold).horizontalAdvance(tr("Converting")) + icon + 4 * (margin + 1);
    const int half = std::max(0, (width - std::max(80, converting)) / 2);
    m_list->setColumnWidth(kInputColumn, half);
    m_list->setColumnWidth(kOutputColumn, half);
    m_list->setColumnWidth(kStateColumn, width - 2 * half);
}

void CConvertStep3::FillRows()
{
    m_list->clear();
    m_boldRows.clear();
    UiResources& ui = UiResources::Instance();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_items.size()));
    for (const ConversionItem* item : m_items) {
        const QString input = ToQString(item->inputPath);
        auto* row = new QTreeWidgetItem;
        row->setText(kInputColumn, ToQString(FileNameOf(item->inputPath)));
        row->setIcon(kInputColumn, ui.FileTypeIcon(input));
        row->setToolTip(kInputColumn, input);
        rows.push_back(row);
    }
    m_list->addTopLevelItems(rows);
}

void CConvertStep3::SetRowBold(int row, bool bold)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item == nullptr)
        return;
    if (bold)
        m_boldRows.insert(row);
    else
        m_boldRows.erase(row);
    for (int column = 0; column < m_list->columnCount(); ++column) {
        if (bold)
            item->setFont(column, UiResources::Instance().BoldFont());
        else
            item->setData(column, Qt::FontRole, QVariant());  // back to the list's font
    }
}

void CConvertStep3::SetWindowTitle(const QString& title)
{
    window()->setWindowTitle(title);
}

QString CConvertStep3::ProgressTitle(int percent, int counted, int count, const QString& title,
                                     std::optional<double> secondsLeft)
{
    return StatusWithTimeLeft(
        QStringLiteral("%1% [%2/%3] - %4").arg(percent).arg(counted).arg(count).arg(title),
        secondsLeft);
}

QString CConvertStep3::StatusWithTimeLeft(const QString& status, std::optional<double> secondsLeft)
{
    if (!secondsLeft)
        return status;
    const QString left =
        tr("%1 left").arg(QString::fromStdString(BatchEstimate::FormatSecondsLeft(*secondsLeft)));
    return status.isEmpty() ? left : status + QStringLiteral(" - ") + left;
}

double CConvertStep3::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_epoch).count();
}

QString CConvertStep3::StatusWithBatch(const QString& status, int batchPercent,
                                       std::optional<double> secondsLeft)
{
    QString batch = tr("all files: %1%").arg(batchPercent);
    if (secondsLeft) {
        batch += QStringLiteral(", ") + tr("%1 left").arg(QString::fromStdString(
                                            BatchEstimate::FormatSecondsLeft(*secondsLeft)));
    }
    return status.isEmpty() ? batch : status + QStringLiteral(" - ") + batch;
}

std::optional<double> CConvertStep3::SecondsLeft() const
{
    return m_batch.SecondsLeft(Now());
}

QString CConvertStep3::StatusText() const
{
    if (m_oneAtATime)
        return StatusWithBatch(m_statusBase, m_batch.Percent(), SecondsLeft());
    return StatusWithTimeLeft(m_statusBase, SecondsLeft());
}

void CConvertStep3::SetStatus(const QString& text)
{
    m_statusBase = text;
    m_status->setText(m_run ? StatusText() : text);
}

void CConvertStep3::OnSetActive()
{
    if (Running())
        return;  // the page offers only Stop while a run lasts
    if (Sheet() != nullptr) {
        Sheet()->SetWizardButtons(false, true);
        Sheet()->SetNextText(tr("&Stop"));
    }
    m_interrupted = false;
    m_userStopped = false;
    m_messages.clear();
    m_items = m_itemSource ? m_itemSource() : std::vector<ConversionItem*>{};
    m_runSettings = m_runSource ? m_runSource() : RunSettings{};
    m_runSettings.jobs = ResolveJobCount(m_runSettings.jobs, m_items, m_runSettings.preset);
    // As the run will go: more jobs than items, or an engine that takes one call at a time,
    // convert one item at a time.
    m_oneAtATime = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, m_runSettings.jobs)),
                                         std::max<std::size_t>(1, m_items.size())) == 1 ||
                   !m_app.Engine().IsReentrant();
    m_fileIndex = -1;
    m_fileTotalMs = 0;
    m_filePositionMs = 0;
    m_reasons.assign(m_items.size(), QString());
    m_statusBase.clear();
    m_status->clear();
    m_percentage->clear();
    if (m_oneAtATime)
        m_progress->setRange(0, 1);  // until the engine tells the first file's length
    else
        m_progress->setRange(0, kBarSteps);
    m_progress->setValue(0);
    m_batchBar->setValue(0);
    m_batchBar->setVisible(m_oneAtATime);
    m_positionWaits = false;

    m_run = std::make_unique<ConversionRun>(m_app.Engine(), m_items, m_runSettings, *m_bridge);
    // The workers, and the encoders' threads they start, yield to the window's thread.
    m_run->SetThreadFactory([](std::function<void()> body) {
        return std::thread([body = std::move(body)] {
            LowerThisThreadPriority();
            body();
        });
    });
    m_run->Prepare();
    std::vector<std::int64_t> durations;
    durations.reserve(m_items.size());
    for (const ConversionItem* item : m_items)
        durations.push_back(ConvertedMs(*item));
    m_batch = BatchProgress(durations);
    m_epoch = std::chrono::steady_clock::now();
    m_batch.Start(0);
    FillRows();
    if (!m_run->Start()) {
        // No worker: nothing runs and nothing will report; the user may go back.
        m_run.reset();
        if (Sheet() != nullptr)
            Sheet()->SetWizardButtons(true, false);
    }
}

int CConvertStep3::OnWizardNext()
{
    if (m_run) {
        m_userStopped = true;
        m_run->Stop();
    }
    return kStay;
}

bool CConvertStep3::QueryClose()
{
    if (!Running())
        return true;
    if (m_stopping)
        return false;  // a close is already waiting for the run's end
    QMessageBox box(QMessageBox::Question, ProgramTitle(),
                    tr("Do you want to stop the conversion?"), QMessageBox::Yes | QMessageBox::No,
                    window());
    // The question holds only while the run lasts: a run that ends meanwhile takes it away,
    // and the window stays to show how the run ended.
    connect(m_bridge, &RunBridge::Ended, &box, [&box] { box.done(QMessageBox::No); });
    FitTitle(box);
    if (box.exec() != QMessageBox::Yes || !Running())
        return false;
    StopAndWait();  // the run may have ended after the answer
    return true;
}

void CConvertStep3::Interrupt()
{
    if (!m_run)
        return;
    m_interrupted = true;
    m_messages.clear();
    m_run->Stop();
}

void CConvertStep3::StopAndWait()
{
    if (!m_run)
        return;
    Interrupt();
    m_stopping = true;
    // The workers may wait on this thread (the overwrite answer), so it keeps its event loop
    // going instead of joining them; OnEnded joins them and drops the run.
    QEventLoop loop;
    connect(m_bridge, &RunBridge::Ended, &loop, &QEventLoop::quit);
    while (m_run)
        loop.exec();
    m_stopping = false;
}

OverwriteAnswer CConvertStep3::AskOverwrite(const QString& fileName)
{
    // A stopping run converts nothing more, and a closing window asks nothing.
    if (!m_run || m_run->StopRequested())
        return OverwriteAnswer::Cancel;
    // While the question waits, the page shows where the run stands (progress that waited
    // for its turn is shown now), and the time the user takes is not the batch's.
    if (m_positionWaits) {
        m_positionWaits = false;
        ShowProgress();
    }
    m_batch.Hold(Now());
    COverwriteDialog dialog(fileName, window());
    const OverwriteAnswer answer = dialog.Ask();
    m_batch.Resume(Now());
    return answer;
}

void CConvertStep3::OnStarted(int index)
{
    QTreeWidgetItem* row = m_list->topLevelItem(index);
    if (row == nullptr)
        return;
    row->setText(kStateColumn, tr("Converting"));
    row->setIcon(kStateColumn, UiResources::Instance().Icon(UiResources::Picture::Converting));
    SetRowBold(index, true);
    m_list->scrollToItem(row);
    m_batch.Started(index);
    if (m_oneAtATime) {
        m_fileIndex = index;
        m_fileTotalMs = 0;
        m_filePositionMs = 0;
    }
    ShowProgressSoon();
}

void CConvertStep3::OnFinished(int index, int state)
{
    QTreeWidgetItem* row = m_list->topLevelItem(index);
    if (row == nullptr)
        return;
    const auto itemState = static_cast<ItemState>(state);
    m_batch.Finished(index, itemState == ItemState::Converted);
    if (index == m_fileIndex) {
        m_fileIndex = -1;  // the bar and percentage go back to 0
        m_fileTotalMs = 0;
        m_filePositionMs = 0;
    }
    SetRowBold(index, false);
    const std::string& outputPath = m_items[static_cast<std::size_t>(index)]->outputPath;
    const QString output = ToQString(outputPath);
    row->setText(kOutputColumn, ToQString(FileNameOf(outputPath)));
    row->setIcon(kOutputColumn, UiResources::Instance().FileTypeIcon(output));
    row->setToolTip(kOutputColumn, output);
    QString text = tr("Error");
    if (itemState == ItemState::Converted)
        text = tr("OK");
    else if (itemState == ItemState::Skipped)
        text = tr("Skipped");
    row->setText(kStateColumn, text);
    row->setIcon(kStateColumn, UiResources::Instance().Icon(itemState == ItemState::Converted
                                                                ? UiResources::Picture::Converted
                                                                : UiResources::Picture::Failed));
    // A converted output that ends early still counts as converted; the status line says so.
    const QString& reason = m_reasons[static_cast<std::size_t>(index)];
    if (itemState == ItemState::Error && !reason.isEmpty()) {
        row->setToolTip(kStateColumn, reason);
        SetStatus(tr("[%1 / %2] %3").arg(index + 1).arg(m_items.size()).arg(reason));
    }
    const ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    if (itemState == ItemState::Converted && item.ShortOutput()) {
        SetStatus(tr("[%1 / %2] %3")
                      .arg(index + 1)
                      .arg(m_items.size())
                      .arg(QString::fromStdString(ConversionRun::ShortOutputText(item))));
    }
    ShowProgressSoon();
}

void CConvertStep3::OnTotal(int index, qint64 milliseconds)
{
    m_batch.Total(index, milliseconds);  // shown with the item's positions
    if (m_oneAtATime) {
        m_fileIndex = index;
        m_fileTotalMs = std::max<qint64>(0, milliseconds);
        m_filePositionMs = 0;
    }
}

void CConvertStep3::OnPosition(int index, qint64 milliseconds)
{
    m_batch.Position(index, milliseconds, Now());
    if (index == m_fileIndex)
        m_filePositionMs = std::max<qint64>(0, milliseconds);
    ShowProgressSoon();
}

void CConvertStep3::ShowProgressSoon()
{
    if (m_positionTimer.isActive()) {
        m_positionWaits = true;
        return;
    }
    ShowProgress();
    m_positionTimer.start();
}

void CConvertStep3::OnPositionTimer()
{
    if (!m_positionWaits)
        return;
    m_positionWaits = false;
    ShowProgress();
    m_positionTimer.start();
}

void CConvertStep3::ShowProgress()
{
    if (m_oneAtATime)
        ShowFileProgress();
    else
        ShowBatchProgress();
}

void CConvertStep3::ShowFileProgress()
{
    // The bar runs over the file's length as the engine counts it; without one it stays empty.
    const qint64 total = std::min<qint64>(m_fileTotalMs, INT_MAX);
    int percent = 0;
    if (m_fileIndex >= 0 && total > 0) {
        const qint64 position = std::clamp<qint64>(m_filePositionMs, 0, total);
        m_progress->setRange(0, static_cast<int>(total));
        m_progress->setValue(static_cast<int>(position));
        percent = static_cast<int>(position * 100 / total);
    } else {
        m_progress->setValue(0);
    }
    m_percentage->setText(QStringLiteral("%1%").arg(percent));
    m_batchBar->setValue(
        static_cast<int>(std::clamp(m_batch.DoneFraction(), 0.0, 1.0) * kBarSteps));
    if (!m_run)
        return;
    m_status->setText(StatusText());
    if (m_fileIndex >= 0 && m_batch.IsRunning(m_fileIndex)) {
        SetWindowTitle(
            ProgressTitle(percent, m_fileIndex + 1, m_batch.Count(), ProgramTitle(), std::nullopt));
    } else {
        SetWindowTitle(ProgramTitle());  // between two files, and at the end
    }
}

void CConvertStep3::ShowBatchProgress()
{
    const int percent = m_batch.Percent();
    const double done = std::clamp(m_batch.DoneFraction(), 0.0, 1.0);
    m_progress->setValue(static_cast<int>(done * kBarSteps));
    m_percentage->setText(QStringLiteral("%1%").arg(percent));
    for (const int row : m_boldRows) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row))
            item->setText(kStateColumn, QStringLiteral("%1%").arg(m_batch.ItemPercent(row)));
    }
    if (!m_run)
        return;
    const std::optional<double> left = SecondsLeft();
    if (!m_statusBase.isEmpty() || left)
        m_status->setText(StatusWithTimeLeft(m_statusBase, left));
    // While nothing is being converted (between two items, and at the end) the plain title.
    if (m_batch.RunningCount() > 0) {
        SetWindowTitle(ProgressTitle(percent, m_batch.FinishedCount() + m_batch.RunningCount(),
                                     m_batch.Count(), ProgramTitle(), left));
    } else {
        SetWindowTitle(ProgramTitle());
    }
}

void CConvertStep3::OnStatus(int index, const QString& text)
{
    if (!m_batch.IsRunning(index) && !m_batch.IsFinished(index)) {
        // Before an item starts, the run tells why it will not convert it (a refusal, or an
        // output folder it could not make); its end puts the reason on its row.
        KeepReason(index, text);
        return;
    }
    SetStatus(tr("[%1 / %2] Converting: %3").arg(index + 1).arg(m_items.size()).arg(text));
}

void CConvertStep3::OnMeasuring(int index, bool measuring)
{
    QTreeWidgetItem* row = m_list->topLevelItem(index);
    if (row == nullptr || !m_batch.IsRunning(index))
        return;
    const QString doing = measuring ? tr("Measuring loudness") : tr("Converting");
    row->setText(kStateColumn, doing);
    SetStatus(tr("[%1 / %2] %3").arg(index + 1).arg(m_items.size()).arg(doing));
}

void CConvertStep3::KeepReason(int index, const QString& text)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_reasons.size())
        return;
    QString& reason = m_reasons[static_cast<std::size_t>(index)];
    if (reason.isEmpty())
        reason = text;
}

void CConvertStep3::OnMessage(int index, const QString& text)
{
    KeepReason(index, text);  // the row keeps it whether or not a box shows it
    // After the user's own Stop or a close, "Stopped." and the like would only stand in the way.
    if (m_interrupted || m_userStopped)
        return;
    m_messages.push_back(text);
    ShowNextMessage();
}

void CConvertStep3::ShowNextMessage()
{
    if (m_messageBox || m_messages.isEmpty())
        return;
    // Not modal over the whole program: the run goes on while the user reads, and later
    // messages wait for this one to be closed.
    auto* box = new QMessageBox(QMessageBox::Warning, ProgramTitle(), m_messages.takeFirst(),
                                QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    FitTitle(*box);
    connect(box, &QDialog::finished, this, [this] {
        m_messageBox = nullptr;
        ShowNextMessage();
    });
    m_messageBox = box;
    box->open();
}

void CConvertStep3::OnEnded()
{
    if (!m_run)
        return;
    m_run->Wait();
    m_run.reset();
    // The last item's end may have come while the display waited for its next turn: the
    // percentage shows where the batch ended.
    m_positionTimer.stop();
    m_positionWaits = false;
    ShowProgress();
    for (const int row : std::exchange(m_boldRows, {}))
        SetRowBold(row, false);
    m_progress->setValue(0);
    m_status->setText(m_statusBase);  // no time left once the run has ended
    SetWindowTitle(ProgramTitle());

    AppSettings& settings = m_app.Settings();
    AfterRunChoices choices;
    if (!m_interrupted) {
        choices.openOutputFolder = m_openFolder->isChecked();
        choices.closeProgram = m_closeDialog->isChecked();
        choices.shutDown = m_shutDown->isChecked();
    }
    const AfterRun next = FinishRun(settings, m_runSettings, m_items, choices, m_actions);
    if (m_interrupted) {
        // A run ended by closing the window powers nothing off and opens nothing, but the
        // boxes keep their state for the next start.
        settings.openOutputFolder = m_openFolder->isChecked();
        settings.autoClose = m_closeDialog->isChecked();
        settings.autoShutdown = m_shutDown->isChecked();
        return;
    }
    if (Sheet() != nullptr)
        Sheet()->SetWizardButtons(false, false);  // nothing left to stop
    Q_EMIT RunFinished(next);
    if (next == AfterRun::PowerOffRefused) {
        // The window stays, with the reason in front of what the run left.
        QString reason = QString::fromStdString(m_actions.LastError());
        if (reason.isEmpty())
            reason = tr("The system did not accept the request to power off.");
        m_messages.push_back(reason);
        ShowNextMessage();
    }
}

}  // namespace pellumar
