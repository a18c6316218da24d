// The conversion page on real clips through the real engine: rows and progress of a run, the
// overwrite question, Stop, closing during a run, the "When done:" choices and failed items.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/RunBridge.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/COverwriteDialog.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {
namespace {

using test::ModalAnswerer;

const QString kTitle = QStringLiteral("Korvane Drennick");
constexpr int kRunTimeoutMs = 180000;  // only a guard against a hung run

// Records what the page asks the desktop to do; never powers anything off.
class FakeActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string& folder) override
    {
        opened.push_back(folder);
        return true;
    }
    bool PowerOff() override
    {
        ++powerOffs;
        return true;
    }

    std::vector<std::string> opened;
    int powerOffs = 0;
};

void ClickButton(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove('&') == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

// A message box as the page showed it.
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxesOpen = 0;  // message boxes on screen at that moment
};

int VisibleMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible())
            ++count;
    }
    return count;
}

// Closes every message box with its first button (or Yes, when `yes`), keeping what it said.
std::function<bool(QWidget*)> CloseMessages(std::vector<Shown>* shown, bool yes = false)
{
    return [shown, yes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        shown->push_back({box->windowTitle(), box->text(), box->icon(), VisibleMessageBoxes()});
        if (yes)
            box->button(QMessageBox::Yes)->click();
        else if (box->button(QMessageBox::No) != nullptr)
            box->button(QMessageBox::No)->click();
        else
            box->button(QMessageBox::Ok)->click();
        return true;
    };
}

std::string SmallClip()
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 1;
    spec.sampleRate = 22050;
    return test::CachedClip("step3-160x120-1s.mp4", spec);
}

// Converted to H.264 (a fixed frame rate) for minutes however fast the machine, so a Stop or a
// close always meets it while it is being converted.
std::string LongClip()
{
    return test::LongConversionClip();
}

// Takes a few seconds to convert to H.264, and then ends by itself.
std::string MediumClip()
{
    test::ClipSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 12;
    return test::CachedClip("step3-320x240-12s.mp4", spec);
}

class Step3 : public test::GuiTest {
protected:
    void SetUp() override
    {
        app = std::make_unique<test::TestApp>();
        settings.outputFolder = dir.File("out");
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = PresetOf("WAV", 0);
    }

    void TearDown() override
    {
        sheet.reset();  // the page stops any run before the items go
        app.reset();
    }

    const Preset* PresetOf(std::string_view format, int index)
    {
        return app->App()
            .Catalogue()
            .FindFormat(format)
            ->Presets()[static_cast<std::size_t>(index)]
            .get();
    }

    // An item for a copy of `clip` named `name` in the input folder.
    void AddItem(const std::string& name, const std::string& clip)
    {
        const std::string path = dir.Write("in/" + name, test::ReadAll(clip));
        items.push_back(std::make_unique<ConversionItem>());
        ASSERT_TRUE(MakeItem(app->App().Engine(), path, *items.back())) << path;
    }

    // The page in a bare sheet after a dummy page; Start() activates it.
    CConvertStep3* MakePage()
    {
        sheet = std::make_unique<CPropertySheetEx2>();
        sheet->AddPage(new CPropertyPageEx2("Dummy", "Dummy"));
        page = new CConvertStep3(
            app->App(), actions,
            [this] {
                std::vector<ConversionItem*> pointers;
                for (const auto& item : items)
                    pointers.push_back(item.get());
                return pointers;
            },
            [this] { return settings; });
        sheet->AddPage(page);
        sheet->SetActivePage(0);
        sheet->resize(640, 480);
        sheet->show();
        QObject::connect(page, &CConvertStep3::RunFinished,
                         [this](AfterRun next) { finished.push_back(next); });
        return page;
    }

    void Start()
    {
        if (page == nullptr)
            MakePage();
        sheet->SetActivePage(1);
    }

    bool WaitForEnd()
    {
        return QTest::qWaitFor([this] { return !page->Running(); }, kRunTimeoutMs);
    }

    // The row is being converted: bold (its state shows "Converting", then its percentage).
    bool WaitForConverting(int row)
    {
        return QTest::qWaitFor(
            [&] {
                const std::vector<int> bold = BoldRows();
                return std::find(bold.begin(), bold.end(), row) != bold.end();
            },
            kRunTimeoutMs);
    }

    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < page->List()->topLevelItemCount(); ++row)
            texts << page->List()->topLevelItem(row)->text(column);
        return texts;
    }

    // The rows drawn in the bold font.
    std::vector<int> BoldRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < page->List()->topLevelItemCount(); ++row) {
            if (page->List()->topLevelItem(row)->font(0).bold())
                rows.push_back(row);
        }
        return rows;
    }

    test::TempDir dir;
    std::unique_ptr<test::TestApp> app;
    FakeActions actions;
    std::vector<std::unique_ptr<ConversionItem>> items;
    RunSettings settings;
    std::unique_ptr<CPropertySheetEx2> sheet;
    CConvertStep3* page = nullptr;
    std::vector<AfterRun> finished;
};

TEST_F(Step3, ConvertsTheListAndShowsTheResults)
{
    AddItem("a.mp4", SmallClip());
    AddItem("b.mp4", SmallClip());
    MakePage();
    EXPECT_EQ(page->HeaderTitle(), "Converting");
    EXPECT_EQ(page->HeaderSubtitle(), "Converting files, please wait...");

    // Every title the run gives the window, with the bold rows, their state texts and the
    // percentage at that moment.
    QStringList titles;
    std::vector<std::vector<int>> boldAtTitle;
    QStringList boldStates;
    QStringList percentages;
    QObject::connect(sheet.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
        titles << title;
        boldAtTitle.push_back(BoldRows());
        for (const int row : BoldRows())
            boldStates << page->List()->topLevelItem(row)->text(CConvertStep3::kStateColumn);
        percentages << page->Percentage()->text();
    });
    Start();
    EXPECT_TRUE(page->Running());
    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    EXPECT_TRUE(sheet->NextButton()->isEnabled());
    EXPECT_EQ(sheet->NextButton()->text(), "&Stop");
    EXPECT_EQ(Column(CConvertStep3::kInputColumn), (QStringList{"a.mp4", "b.mp4"}));
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"OK", "OK"}));
    EXPECT_EQ(Column(CConvertStep3::kOutputColumn), (QStringList{"a.wav", "b.wav"}));
    // Both rows show the one picture, made once: not read again for each row.
    const QIcon first = page->List()->topLevelItem(0)->icon(CConvertStep3::kStateColumn);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(page->List()->topLevelItem(1)->icon(CConvertStep3::kStateColumn).cacheKey(),
              first.cacheKey());
    for (const char* name : {"a.wav", "b.wav"}) {
        const test::ProbedFile probed = test::Probe(dir.File("out/") + name);
        EXPECT_TRUE(probed.ok) << name;
        EXPECT_EQ(probed.format, "wav") << name;
        EXPECT_EQ(probed.Count("audio"), 1) << name;
    }

    // During the run the title showed the progress of the file being converted, as the
    // percentage did, and nothing after the plain title; its row was the only bold one and read
    // "Converting". The run ends with the plain title and no bold row.
    const QRegularExpression progress(
        QStringLiteral("^(\\d{1,3})% \\[([12])/2\\] - Korvane Drennick$"));
    int progressTitles = 0;
    for (int i = 0; i < titles.size(); ++i) {
        if (titles[i] == kTitle)
            continue;
        const QRegularExpressionMatch match = progress.match(titles[i]);
        ASSERT_TRUE(match.hasMatch()) << titles[i].toStdString();
        EXPECT_LE(match.captured(1).toInt(), 100);
        EXPECT_EQ(percentages[i], match.captured(1) + "%");
        EXPECT_EQ(boldAtTitle[static_cast<std::size_t>(i)],
                  std::vector<int>{match.captured(2).toInt() - 1})
            << titles[i].toStdString();
        ++progressTitles;
    }
    EXPECT_GT(progressTitles, 0);
    EXPECT_EQ(boldStates, QStringList(boldStates.size(), "Converting"));
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.back(), kTitle);
    EXPECT_EQ(sheet->windowTitle(), kTitle);
    EXPECT_TRUE(BoldRows().empty());
    // The file's display is back to 0; the batch's bar is full.
    EXPECT_EQ(page->Percentage()->text(), "0%");
    EXPECT_EQ(page->ProgressBar()->value(), 0);
    EXPECT_TRUE(page->BatchBar()->isVisible());
    EXPECT_EQ(page->BatchBar()->value(), CConvertStep3::kBarSteps);
    EXPECT_FALSE(sheet->NextButton()->isEnabled());  // nothing left to stop

    // The list: three fixed headings, "Input" and "Output" equally wide, not sortable.
    QTreeWidget* list = page->List();
    EXPECT_EQ(list->headerItem()->text(0), "Input");
    EXPECT_EQ(list->headerItem()->text(1), "Output");
    EXPECT_EQ(list->headerItem()->text(2), "State");
    EXPECT_EQ(list->columnWidth(0), list->columnWidth(1));
    // The running row's bold "Converting" and its picture fit the State column whole.
    QFont bold = list->font();
    bold.setBold(true);
    EXPECT_GE(list->columnWidth(2), QFontMetrics(bold).horizontalAdvance("Converting") + 16);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->header()->sectionsClickable());
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A run of many short files reports positions faster than the window could paint them: a burst
// of reports shows the first at once and the last one after a short while, and paints the bar
// once or twice, not once for each step. The burst comes while the run waits for the overwrite
// question of its only item, which has not started yet.
TEST_F(Step3, ABurstOfPositionsIsShownFirstAndLastNotStepByStep)
{
    AddItem("a.mp4", SmallClip());
    dir.Write("out/a.wav", "old");
    bool burst = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<COverwriteDialog*>(modal);
        if (dialog == nullptr)
            return false;
        auto* bridge = page->findChild<RunBridge*>();
        EXPECT_NE(bridge, nullptr);
        if (bridge != nullptr) {
            // Past the last stretch of the run's own reports.
            QTest::qWait(2 * CConvertStep3::kPositionMs);
            PaintCounter counter;
            page->ProgressBar()->installEventFilter(&counter);
            Q_EMIT bridge->Total(0, 1000);
            for (int step = 1; step <= 100; ++step)
                Q_EMIT bridge->Position(0, step * 10);
            EXPECT_EQ(page->ProgressBar()->value(), 10);
            EXPECT_EQ(page->Percentage()->text(), "1%");
            EXPECT_LE(counter.paints, 2);
            EXPECT_TRUE(QTest::qWaitFor([&] { return page->ProgressBar()->value() == 1000; },
                                        10000));  // the whole file
            EXPECT_EQ(page->Percentage()->text(), "100%");
            EXPECT_LE(counter.paints, 4);
            page->ProgressBar()->removeEventFilter(&counter);
            burst = true;
        }
        ClickButton(dialog, "No");
        return true;
    });
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(burst);
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{"Skipped"});
}

// One item at a time, the bar, the percentage, the title and the row show the file being
// converted, and the whole batch is shown beside them: the thin bar and the status line after
// the engine's text. The reports of the second file come while the run waits for its overwrite
// question, which holds the time left.
TEST_F(Step3, OneAtATimeShowsTheFileAndTheBatchBesideIt)
{
    AddItem("a.mp4", SmallClip());
    AddItem("b.mp4", SmallClip());
    dir.Write("out/b.wav", "old");
    bool asked = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<COverwriteDialog*>(modal);
        if (dialog == nullptr)
            return false;
        asked = true;
        EXPECT_TRUE(page->TimeLeftHeld());
        EXPECT_TRUE(page->OneAtATime());
        // The first file is converted: the display is back to 0 with the plain title.
        EXPECT_EQ(page->Percentage()->text(), "0%");
        EXPECT_EQ(page->ProgressBar()->value(), 0);
        EXPECT_EQ(sheet->windowTitle(), kTitle);
        auto* bridge = page->findChild<RunBridge*>();
        if (bridge != nullptr) {
            // The second file at 6% of its ten seconds, the batch at 53%.
            Q_EMIT bridge->Started(1);
            Q_EMIT bridge->Total(1, 10000);
            Q_EMIT bridge->Position(1, 600);
            EXPECT_TRUE(QTest::qWaitFor([&] { return page->Percentage()->text() == "6%"; }, 10000));
            EXPECT_EQ(page->ProgressBar()->maximum(), 10000);
            EXPECT_EQ(page->ProgressBar()->value(), 600);
            EXPECT_EQ(sheet->windowTitle(), "6% [2/2] - Korvane Drennick");
            EXPECT_EQ(page->List()->topLevelItem(1)->text(CConvertStep3::kStateColumn),
                      "Converting");
            EXPECT_NEAR(page->BatchBar()->value(), 530, 1);
            const QRegularExpression status(
                QStringLiteral("^(\\[1 / 2\\] Converting: .* - )?all files: 53%(, "
                               "\\d+:\\d\\d:\\d\\d left)?$"));
            EXPECT_TRUE(status.match(page->StatusLine()->text()).hasMatch())
                << page->StatusLine()->text().toStdString();
        } else {
            ADD_FAILURE() << "no bridge";
        }
        ClickButton(dialog, "No");
        return true;
    });
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(page->TimeLeftHeld());
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"OK", "Skipped"}));
    // The second file's end takes its display back to 0 and the title back to the plain one.
    EXPECT_EQ(page->Percentage()->text(), "0%");
    EXPECT_EQ(page->ProgressBar()->value(), 0);
    EXPECT_EQ(sheet->windowTitle(), kTitle);
    EXPECT_EQ(page->BatchBar()->value(), CConvertStep3::kBarSteps);
    EXPECT_FALSE(page->StatusLine()->text().contains(" left"));
}

// Two items at once: both rows bold with their own percentages, the bar, percentage, status
// line and title for the whole batch ("[%d/%d]" counting the items finished and running, the
// time left once it is known), and the results in list order however the items end.
TEST_F(Step3, TwoAtOnceShowTheWholeBatch)
{
    AddItem("a.mp4", MediumClip());
    AddItem("b.mp4", SmallClip());
    AddItem("c.mp4", MediumClip());
    settings.preset = PresetOf("MP4", 1);  // H.264: a few seconds per medium clip
    settings.jobs = 2;
    MakePage();

    // What the window showed at each title, checked against the rows at that moment.
    const QRegularExpression progress(QStringLiteral(
        "^(\\d{1,3})% \\[(\\d)/3\\] - Korvane Drennick( - (\\d+:\\d\\d:\\d\\d) left)?$"));
    int progressTitles = 0;
    int titlesWithTimeLeft = 0;
    std::size_t mostBold = 0;
    QStringList runningTexts;  // the state texts of the bold rows
    QStringList statusLines;
    QObject::connect(sheet.get(), &QWidget::windowTitleChanged, [&](const QString& title) {
        if (title == kTitle)
            return;
        ++progressTitles;
        const QRegularExpressionMatch match = progress.match(title);
        ASSERT_TRUE(match.hasMatch()) << title.toStdString();
        const std::vector<int> bold = BoldRows();
        mostBold = std::max(mostBold, bold.size());
        int finishedRows = 0;
        for (const QString& state : Column(CConvertStep3::kStateColumn))
            finishedRows += state == "OK" || state == "Error" || state == "Skipped" ? 1 : 0;
        EXPECT_EQ(match.captured(2).toInt(), finishedRows + static_cast<int>(bold.size()))
            << title.toStdString();
        EXPECT_EQ(page->Percentage()->text(), match.captured(1) + "%");
        if (match.hasCaptured(4)) {
            ++titlesWithTimeLeft;
            statusLines << page->StatusLine()->text();
            EXPECT_TRUE(page->StatusLine()->text().endsWith(match.captured(4) + " left"))
                << page->StatusLine()->text().toStdString();
        }
        for (const int row : bold)
            runningTexts << page->List()->topLevelItem(row)->text(CConvertStep3::kStateColumn);
    });
    Start();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(Column(CConvertStep3::kInputColumn), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"OK", "OK", "OK"}));
    EXPECT_EQ(Column(CConvertStep3::kOutputColumn), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        const test::ProbedFile probed = test::Probe(dir.File("out/") + name);
        EXPECT_TRUE(probed.ok) << name;
        EXPECT_EQ(probed.Count("video"), 1) << name;
    }
    EXPECT_GT(progressTitles, 0);
    EXPECT_EQ(mostBold, 2u);
    EXPECT_GT(titlesWithTimeLeft, 0);
    const QRegularExpression percent(QStringLiteral("^(Converting|\\d{1,3}%)$"));
    EXPECT_TRUE(std::any_of(runningTexts.begin(), runningTexts.end(),
                            [](const QString& text) { return text.endsWith('%'); }));
    for (const QString& text : runningTexts)
        EXPECT_TRUE(percent.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(sheet->windowTitle(), kTitle);
    EXPECT_TRUE(BoldRows().empty());
    EXPECT_FALSE(page->StatusLine()->text().endsWith(" left"));  // not once the run has ended
    EXPECT_EQ(page->Percentage()->text(), "100%");
    EXPECT_FALSE(page->BatchBar()->isVisible());  // the bar shows the batch already
}

// With two at once the overwrite questions still come one at a time and in list order, each
// answer holding for the items after it; Stop then ends both running items at once and leaves
// the rest waiting.
TEST_F(Step3, TwoAtOnceAskInListOrderAndStopEndsBoth)
{
    for (const char* name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4"}) {
        AddItem(name, LongClip());
        dir.Write(std::string("out/") + name, "old");
    }
    AddItem("5.mp4", LongClip());
    AddItem("6.mp4", SmallClip());
    settings.preset = PresetOf("MP4", 1);  // H.264: the long clips take a while
    settings.jobs = 2;

    QStringList asked;
    int mostQuestionsOpen = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<COverwriteDialog*>(modal);
        if (dialog == nullptr)
            return false;
        int open = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += qobject_cast<COverwriteDialog*>(widget) != nullptr && widget->isVisible();
        mostQuestionsOpen = std::max(mostQuestionsOpen, open);
        asked << dialog->findChild<QLabel*>("fileName")->text();
        // Answered a little later: another worker would reach its question meanwhile, were it
        // allowed to ask.
        const QString answer = asked.size() == 1 ? "No" : asked.size() == 2 ? "Yes" : "No to All";
        QTimer::singleShot(100, dialog, [dialog, answer] { ClickButton(dialog, answer); });
        return true;
    });
    Start();
    // 1 is skipped, 2 converts, 3 and 4 are skipped by "No to All" once 3 is asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 3; }, kRunTimeoutMs));
    ASSERT_TRUE(WaitForConverting(1));
    ASSERT_TRUE(WaitForConverting(4));
    EXPECT_EQ(BoldRows(), (std::vector<int>{1, 4}));
    sheet->NextButton()->click();  // "&Stop"
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(asked, (QStringList{"'1.mp4'", "'2.mp4'", "'3.mp4'"}));
    EXPECT_EQ(mostQuestionsOpen, 1);
    EXPECT_EQ(Column(CConvertStep3::kStateColumn),
              (QStringList{"Skipped", "Error", "Skipped", "Skipped", "Error", ""}));
    EXPECT_EQ(items[5]->state, ItemState::Waiting);
    EXPECT_EQ(test::ReadAll(dir.File("out/1.mp4")), "old");
    EXPECT_EQ(test::ReadAll(dir.File("out/3.mp4")), "old");
    EXPECT_EQ(test::ReadAll(dir.File("out/4.mp4")), "old");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("out/5.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("out/6.mp4"))));
    EXPECT_TRUE(BoldRows().empty());
    EXPECT_EQ(sheet->windowTitle(), kTitle);
}

TEST_F(Step3, ExistingOutputIsReplacedOnlyWhenTheAnswerSaysSo)
{
    const struct {
        const char* answer;
        const char* state;
        bool replaced;
    } cases[] = {
        {"No", "Skipped", false},
        {"Yes", "OK", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        sheet.reset();
        page = nullptr;
        items.clear();
        finished.clear();
        AddItem("a.mp4", SmallClip());
        const std::string output = dir.Write("out/a.wav", "old");

        QStringList asked;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<COverwriteDialog*>(modal);
            if (dialog == nullptr)
                return false;
            asked << dialog->windowTitle() + " " + dialog->findChild<QLabel*>("fileName")->text();
            ClickButton(dialog, c.answer);
            return true;
        });
        Start();
        ASSERT_TRUE(WaitForEnd());

        EXPECT_EQ(asked, QStringList{"Confirm File Overwrite 'a.wav'"});
        EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{c.state});
        EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});
        if (c.replaced)
            EXPECT_EQ(test::Probe(output).format, "wav");
        else
            EXPECT_EQ(test::ReadAll(output), "old");
    }
}

TEST_F(Step3, OverwriteSettingReplacesWithoutAsking)
{
    AddItem("a.mp4", SmallClip());
    const std::string output = dir.Write("out/a.wav", "old");
    settings.overwrite = true;
    std::vector<QString> modals;
    ModalAnswerer answerer([&](QWidget* modal) {
        modals.push_back(modal->windowTitle());
        modal->close();
        return true;
    });
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(modals.empty());
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{"OK"});
    EXPECT_EQ(test::Probe(output).format, "wav");
}

TEST_F(Step3, StopEndsTheCurrentItemInErrorAndLeavesTheRestWaiting)
{
    AddItem("1.mp4", SmallClip());
    AddItem("2.mp4", LongClip());
    AddItem("3.mp4", SmallClip());
    settings.preset = PresetOf("MP4", 1);  // H.264: the long clip takes a while
    std::vector<Shown> shown;
    ModalAnswerer answerer(CloseMessages(&shown));
    Start();
    ASSERT_TRUE(WaitForConverting(1));
    EXPECT_EQ(BoldRows(), std::vector<int>{1});
    sheet->NextButton()->click();  // "&Stop"
    EXPECT_EQ(sheet->ActiveIndex(), 1);
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"OK", "Error", ""}));
    EXPECT_EQ(Column(CConvertStep3::kOutputColumn), (QStringList{"1.mp4", "2.mp4", ""}));
    EXPECT_EQ(items[2]->state, ItemState::Waiting);
    // A stop the user asked for shows no box; the stopped row and the status line say it.
    EXPECT_TRUE(shown.empty()) << shown.front().text.toStdString();
    EXPECT_EQ(page->List()->topLevelItem(1)->toolTip(CConvertStep3::kStateColumn), "Stopped.");
    EXPECT_EQ(page->StatusLine()->text(), "[2 / 3] Stopped.");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("out/3.mp4"))));
    EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});
    EXPECT_EQ(sheet->windowTitle(), kTitle);
}

TEST_F(Step3, ClosingDuringARunAsksFirst)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Yes" : "No");
        sheet.reset();
        page = nullptr;
        items.clear();
        finished.clear();
        AddItem("long.mp4", LongClip());
        settings.preset = PresetOf("MP4", 1);
        MakePage();
        page->ShutDownBox()->setChecked(true);  // must not act on a run the user broke off
        std::vector<Shown> shown;
        ModalAnswerer answerer(CloseMessages(&shown, stop));
        Start();
        ASSERT_TRUE(WaitForConverting(0));
        sheet->CloseButton()->click();

        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].text, "Do you want to stop the conversion?");
        EXPECT_EQ(shown[0].title, kTitle);
        if (stop) {
            // Stopped and waited for: the window closes with no run left behind.
            EXPECT_FALSE(page->Running());
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{"Error"});
            EXPECT_TRUE(finished.empty());
            EXPECT_EQ(actions.powerOffs, 0);
            EXPECT_TRUE(app->App().Settings().autoShutdown);
            EXPECT_EQ(shown.size(), 1u);  // the engine's "stopped" text is not shown
        } else {
            EXPECT_TRUE(page->Running());
            EXPECT_TRUE(sheet->isVisible());
            page->ShutDownBox()->setChecked(false);
            sheet->NextButton()->click();
            ASSERT_TRUE(WaitForEnd());
            EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});
        }
    }
}

// A run that ends by itself while the question to stop it is open takes the question away:
// the window stays, showing how the run ended, and a later Close asks nothing.
TEST_F(Step3, ARunThatEndsWhileTheCloseQuestionIsOpenWithdrawsIt)
{
    AddItem("medium.mp4", MediumClip());
    settings.preset = PresetOf("MP4", 1);  // H.264: a few seconds of work
    MakePage();
    std::vector<Shown> shown;
    // Leaves every message box open; one still open after the run's end is answered No here.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        shown.push_back({box->windowTitle(), box->text(), box->icon(), VisibleMessageBoxes()});
        return true;
    });
    bool outlived = false;
    QTimer afterTheEnd;
    QObject::connect(&afterTheEnd, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (page->Running() || box == nullptr)
            return;
        outlived = true;
        box->button(QMessageBox::No)->click();
    });
    afterTheEnd.start(10);
    Start();
    ASSERT_TRUE(WaitForConverting(0));
    sheet->CloseButton()->click();  // returns once the question is gone

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Do you want to stop the conversion?");
    EXPECT_FALSE(outlived) << "the question stayed open after the run had ended";
    EXPECT_FALSE(page->Running());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{"OK"});
    EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});

    sheet->CloseButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Step3, DestroyingThePageDuringARunStopsIt)
{
    AddItem("long.mp4", LongClip());
    settings.preset = PresetOf("MP4", 1);
    Start();
    ASSERT_TRUE(WaitForConverting(0));
    sheet.reset();  // joins the worker; the item must be left as the run left it
    EXPECT_EQ(items[0]->state, ItemState::Error);
}

TEST_F(Step3, EmptyListFinishesAtOnceAndActsOnTheChoices)
{
    const struct {
        const char* name;
        bool openFolder, close, shutDown;
        AfterRun next;
        std::size_t opened;
        int powerOffs;
    } cases[] = {
        {"none", false, false, false, AfterRun::ShowResults, 0, 0},
        {"open folder", true, false, false, AfterRun::ShowResults, 1, 0},
        {"close", false, true, false, AfterRun::Close, 0, 0},
        {"open and close", true, true, false, AfterRun::Close, 1, 0},
        {"shut down", true, true, true, AfterRun::ShutDown, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.reset();
        page = nullptr;
        finished.clear();
        actions = FakeActions{};
        AppSettings& stored = app->App().Settings();
        stored.openOutputFolder = stored.autoClose = stored.autoShutdown = false;
        MakePage();
        // Each click is stored at once.
        if (c.openFolder)
            page->OpenFolderBox()->click();
        if (c.close)
            page->CloseBox()->click();
        if (c.shutDown)
            page->ShutDownBox()->click();
        EXPECT_EQ(stored.openOutputFolder, c.openFolder);
        EXPECT_EQ(stored.autoClose, c.close);
        EXPECT_EQ(stored.autoShutdown, c.shutDown);

        Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.empty(); }, kRunTimeoutMs));
        EXPECT_EQ(finished, std::vector<AfterRun>{c.next});
        EXPECT_EQ(page->List()->topLevelItemCount(), 0);
        EXPECT_EQ(actions.opened.size(), c.opened);
        if (c.opened == 1) {
            EXPECT_EQ(actions.opened[0], settings.outputFolder);
        }
        EXPECT_EQ(actions.powerOffs, c.powerOffs);
    }
}

TEST_F(Step3, BoxesStartFromTheSettings)
{
    AppSettings& stored = app->App().Settings();
    stored.openOutputFolder = true;
    stored.autoClose = false;
    stored.autoShutdown = true;
    MakePage();
    EXPECT_TRUE(page->OpenFolderBox()->isChecked());
    EXPECT_FALSE(page->CloseBox()->isChecked());
    EXPECT_TRUE(page->ShutDownBox()->isChecked());
    EXPECT_EQ(page->OpenFolderBox()->text(), "Open the output folder");
    EXPECT_EQ(page->CloseBox()->text(), "Close this dialog");
    EXPECT_EQ(page->ShutDownBox()->text(), "Shutdown the computer");
}

TEST_F(Step3, ItemThatCannotBeWrittenEndsInErrorWithTheEnginesMessage)
{
    AddItem("a.mp4", SmallClip());
    AddItem("b.mp4", SmallClip());
    dir.Write("blocker", "a file where the output folder should be");
    settings.outputFolder = dir.File("blocker/out");
    std::vector<Shown> shown;
    ModalAnswerer answerer(CloseMessages(&shown));
    Start();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2; }, kRunTimeoutMs));

    EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"Error", "Error"}));
    EXPECT_EQ(finished, std::vector<AfterRun>{AfterRun::ShowResults});
    // One box per failed item, one after the other, each naming the folder.
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].title, kTitle);
        EXPECT_EQ(shown[i].icon, QMessageBox::Warning);
        EXPECT_EQ(shown[i].boxesOpen, 1);
        EXPECT_TRUE(shown[i].text.contains("blocker/out")) << shown[i].text.toStdString();
        // The row keeps what the box said.
        EXPECT_EQ(
            page->List()->topLevelItem(static_cast<int>(i))->toolTip(CConvertStep3::kStateColumn),
            shown[i].text);
    }
}

// Outputs that would replace their own inputs are refused, each row saying why (its state's
// tooltip) and the status line saying it for the last one, with or without "Overwrite".
TEST_F(Step3, OutputsThatWouldReplaceTheirInputsSayWhyOnTheirRows)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "ask");
        sheet.reset();
        page = nullptr;
        items.clear();
        AddItem("same.mp4", SmallClip());
        AddItem("other.mp4", SmallClip());
        const std::string before = test::ReadAll(items[0]->inputPath);
        settings.preset = PresetOf("MP4", 0);
        settings.sameAsInput = true;
        settings.overwrite = overwrite;
        std::vector<Shown> shown;
        ModalAnswerer answerer(CloseMessages(&shown));
        Start();
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(Column(CConvertStep3::kStateColumn), (QStringList{"Error", "Error"}));
        const QString refusal =
            "The output \"%1\" would replace a file this item reads; it is not written.";
        EXPECT_EQ(page->List()->topLevelItem(0)->toolTip(CConvertStep3::kStateColumn),
                  refusal.arg("same.mp4"));
        EXPECT_EQ(page->List()->topLevelItem(1)->toolTip(CConvertStep3::kStateColumn),
                  refusal.arg("other.mp4"));
        EXPECT_EQ(page->StatusLine()->text(), "[2 / 2] " + refusal.arg("other.mp4"));
        EXPECT_TRUE(shown.empty());  // no question: nothing is written
        EXPECT_EQ(test::ReadAll(items[0]->inputPath), before);
    }
}

// An input cut short after it was added converts to a short output: the row says "OK", the
// status line says how short.
TEST_F(Step3, AShortOutputIsToldInTheStatusLine)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 3;
    spec.sampleRate = 22050;
    AddItem("cut.mkv", test::CachedClip("step3-160x120-3s.mkv", spec));
    const std::string input = items[0]->inputPath;
    std::filesystem::resize_file(input, std::filesystem::file_size(input) / 4);
    Start();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(Column(CConvertStep3::kStateColumn), QStringList{"OK"});
    const double seconds = test::Probe(dir.File("out/cut.wav")).duration;
    ASSERT_GT(seconds, 0);
    EXPECT_LT(seconds, 2.7);
    const QRegularExpression note(QStringLiteral(
        "^\\[1 / 1\\] The output \"cut\\.wav\" lasts 00:00:0(\\d)\\.(\\d{3}), less than the "
        "expected 00:00:03\\.0\\d\\d; the input may end early\\.$"));
    const QRegularExpressionMatch match = note.match(page->StatusLine()->text());
    ASSERT_TRUE(match.hasMatch()) << page->StatusLine()->text().toStdString();
    EXPECT_NEAR(match.captured(1).toInt() + match.captured(2).toInt() / 1000.0, seconds, 0.06);
}

}  // namespace
}  // namespace pellumar
