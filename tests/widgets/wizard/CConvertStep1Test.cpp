// The input list page on real clips through the real engine: adding folders, playlists and
// drops, the commands and their enabling, sorting by heading, the Add Folder and Add Files
// dialogs, and cancelling a large add.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ValueText.h"
#include "core/input/InputAdder.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/sheets/CCropDialog.h"
#include "widgets/sheets/CInputPage2.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/sheets/CTimeEdit.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/ui/FileList.h"
#include "widgets/ui/StatePictureDelegate.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {
namespace {

using test::ModalAnswerer;

using Strings = std::vector<std::string>;
constexpr int kGuardMs = 120000;  // only a guard against a hang

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A wizard sheet that notes the context-menu requests that reach it.
class Sheet : public CPropertySheetEx2 {
public:
    int menuRequests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        ++menuRequests;
        event->accept();
    }
};

// A gate of the test's own for one file of an add: the worker that makes its item waits until
// the test opens the gate (at the latest when the gate goes), so the items after it cannot
// arrive before then.
class HeldFile {
public:
    HeldFile(CConvertStep1& page, ConversionEngine& engine, std::string held)
    {
        page.Adder()->SetItemMaker(
            [open = m_open, &engine, held](const std::string& path, ConversionItem& item) {
                if (path == held)
                    open.wait();
                return MakeItem(engine, path, item);
            });
    }
    ~HeldFile() { Open(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void Open()
    {
        if (!m_opened)
            m_gate.set_value();
        m_opened = true;
    }

private:
    std::promise<void> m_gate;
    std::shared_future<void> m_open = m_gate.get_future().share();
    bool m_opened = false;
};

class Step1Test : public test::GuiTest {
protected:
    void SetUp() override
    {
        test::ClipSpec video;
        video.seconds = 1;
        video.width = 160;
        video.height = 120;
        s_video = test::CachedClip("step1-160x120-1s.mp4", video);
        test::ClipSpec audio;
        audio.seconds = 2;
        audio.video = false;
        audio.audioCodec = "pcm_s16le";
        s_audio = test::CachedClip("step1-tone-2s.wav", audio);
        ASSERT_FALSE(s_video.empty());
        ASSERT_FALSE(s_audio.empty());

        app = std::make_unique<test::TestApp>();
        sheet = std::make_unique<Sheet>();
        page = new CConvertStep1(app->App());
        sheet->AddPage(page);
        sheet->AddPage(new CPropertyPageEx2("Next", "page"));
        sheet->resize(900, 500);
        sheet->SetActivePage(0);
    }
    void TearDown() override
    {
        sheet.reset();
        app.reset();
    }

    std::string Video(const std::string& relative) const
    {
        return dir.Write(relative, test::ReadAll(s_video));
    }
    std::string Audio(const std::string& relative) const
    {
        return dir.Write(relative, test::ReadAll(s_audio));
    }

    bool WaitAdded()
    {
        return QTest::qWaitFor([&] { return !page->Adding(); }, kGuardMs);
    }
    void AddAndWait(const Strings& paths, bool includeSubfolders = false)
    {
        page->AddPaths(paths, includeSubfolders);
        ASSERT_TRUE(WaitAdded());
    }

    // `count` names of one clip (hard links), in the order they are to be added.
    Strings ManyLinks(int count) const
    {
        const std::string video = Video("many/v.mp4");
        Strings files;
        for (int i = 0; i < count; ++i) {
            files.push_back(dir.File("many/" + std::to_string(10000 + i) + ".mp4"));
            std::filesystem::create_hard_link(video, files.back());
        }
        return files;
    }

    QTreeWidget* List() const { return page->List(); }
    QString Heading() const { return List()->headerItem()->text(CConvertStep1::kFileColumn); }
    Strings Paths() const
    {
        Strings paths;
        for (const ConversionItem* item : page->Items())
            paths.push_back(item->inputPath);
        return paths;
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(column);
        return texts;
    }

    void ShowActive()
    {
        sheet->show();
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        List()->setFocus();
    }

    void ClickHeading(int column)
    {
        QHeaderView* header = List()->header();
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    static inline std::string s_video;
    static inline std::string s_audio;
    test::TempDir dir;
    std::unique_ptr<test::TestApp> app;
    std::unique_ptr<Sheet> sheet;
    CConvertStep1* page = nullptr;
};

TEST_F(Step1Test, PageTextsCommandsAndButtons)
{
    EXPECT_EQ(page->HeaderTitle(), "Input Settings");
    EXPECT_EQ(page->HeaderSubtitle(), "Add files you want to convert and set conversion options");
    EXPECT_EQ(Heading(), "File (0)");
    EXPECT_EQ(List()->headerItem()->text(1), "Length");
    EXPECT_EQ(List()->headerItem()->text(2), "Folder");
    EXPECT_EQ(List()->columnWidth(0), 200);
    EXPECT_EQ(List()->columnWidth(1), LengthColumnWidth(List()));
    EXPECT_GE(List()->columnWidth(1), 80);
    EXPECT_EQ(List()->columnWidth(2), 290);
    EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);

    QStringList toolbar;
    for (QAction* action : page->MainToolBar()->actions())
        toolbar << action->iconText();
    EXPECT_EQ(toolbar, QStringList({"Add Files", "Add Folder", "Remove", "Clear", "", "Settings"}));
    QStringList menu;
    for (QAction* action : page->ContextMenu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, QStringList({"Preview\tCtrl+P", "&Play Input", "", "&Add Files...\tInsert",
                                 "Add &Folder...\tShift+Insert", "&Delete\tDel", "&Clear\tCtrl+Del",
                                 "", "Crop...", "Settings..."}));
    EXPECT_EQ(page->SettingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(page->SettingsAction()->isEnabled());
    EXPECT_EQ(page->AddFolderAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    EXPECT_EQ(page->ClearAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_FALSE(page->DeleteAction()->isEnabled());
    EXPECT_FALSE(page->ClearAction()->isEnabled());

    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    EXPECT_TRUE(sheet->NextButton()->isEnabled());
    EXPECT_EQ(sheet->NextButton()->text(), "&Next >");

    QWidget* pane = page->Player();
    EXPECT_EQ(page->Panel(), pane);
    sheet->show();
    page->ShowPlayerAction()->trigger();
    EXPECT_FALSE(pane->isVisible());
    page->ShowPlayerAction()->trigger();
    EXPECT_TRUE(pane->isVisible());

    // An empty list does not stop Next.
    sheet->Next();
    EXPECT_EQ(sheet->ActiveIndex(), 1);
}

TEST_F(Step1Test, FoldersWithTheDefaultFilterAndWithOrWithoutSubfolders)
{
    const std::string top = Video("in/top.mp4");
    const std::string deep = Video("in/sub/deep.mp4");
    Audio("in/tone.wav");  // the default filter leaves it out
    dir.Write("in/fake.mp4", "no media");
    app->App().Settings().defaultFilter = "*.mp4";

    struct Case {
        bool subfolders;
        Strings expected;
    };
    for (const Case& c : {Case{false, {top}}, Case{true, {top, deep}}}) {
        page->ClearAll();
        AddAndWait({dir.File("in")}, c.subfolders);
        Strings paths = Paths();
        std::sort(paths.begin(), paths.end());
        Strings expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << c.subfolders;
        EXPECT_EQ(Heading(), QString("File (%1)").arg(c.expected.size()));
    }

    // What a row shows: name with its icon, length as ffprobe measures it, folder.
    const test::ProbedFile probed = test::Probe(top);
    ASSERT_TRUE(probed.ok);
    const int ms = static_cast<int>(probed.duration * 1000);
    QTreeWidgetItem* row = List()->findItems("top.mp4", Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), QString::asprintf("%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                                              ms / 1000 % 60, ms % 1000));
    EXPECT_EQ(row->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(row->text(2), Q(dir.File("in")));
    EXPECT_FALSE(row->icon(0).isNull());
    EXPECT_FALSE(page->ProgressRow()->isVisible());
}

TEST_F(Step1Test, SameFileTwicePlaylistsInCapitalsAndRejects)
{
    const std::string video = Video("a.mp4");
    const std::string audio = Audio("b.wav");
    const std::string notes = dir.Write("notes.txt", "text\n");
    const std::string list = dir.Write(
        "list.PLS", "[playlist]\nNumberOfEntries=2\nFile1=" + audio + "\nFile2=" + notes + "\n");
    AddAndWait({video, notes, video, list});
    EXPECT_EQ(Paths(), (Strings{video, video, audio}));
    EXPECT_EQ(Heading(), "File (3)");

    // Deleting one of the twins leaves the other with its own item.
    ConversionItem* twin = page->Items()[1];
    List()->topLevelItem(0)->setSelected(true);
    page->DeleteSelected();
    ASSERT_EQ(page->Items().size(), 2u);
    EXPECT_EQ(page->Items()[0], twin);
    EXPECT_EQ(twin->inputPath, video);
    EXPECT_GT(twin->inputInfo.DurationMs(), 0);
    EXPECT_EQ(Heading(), "File (2)");
}

TEST_F(Step1Test, DeleteAndClearFollowTheirRulesByKeyAndByAction)
{
    ShowActive();
    const std::string video = Video("a.mp4");
    AddAndWait({video, video, video, video});
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    List()->clearSelection();
    List()->setFocus();

    struct Way {
        const char* name;
        std::function<void()> remove;  // Delete
        std::function<void()> clear;   // Clear
    };
    const std::vector<Way> ways = {
        {"keys", [&] { QTest::keyClick(List(), Qt::Key_Delete); },
         [&] { QTest::keyClick(List(), Qt::Key_Delete, Qt::ControlModifier); }},
        {"actions", [&] { page->DeleteAction()->trigger(); },
         [&] { page->ClearAction()->trigger(); }},
    };
    for (const Way& way : ways) {
        if (List()->topLevelItemCount() == 0)
            AddAndWait({video, video, video, video});
        List()->clearSelection();
        // Nothing selected: Delete is disabled and does nothing.
        EXPECT_FALSE(page->DeleteAction()->isEnabled()) << way.name;
        way.remove();
        EXPECT_EQ(List()->topLevelItemCount(), 4) << way.name;

        List()->topLevelItem(1)->setSelected(true);
        List()->topLevelItem(3)->setSelected(true);
        EXPECT_TRUE(page->DeleteAction()->isEnabled()) << way.name;
        way.remove();
        EXPECT_EQ(List()->topLevelItemCount(), 2) << way.name;
        EXPECT_EQ(Heading(), "File (2)") << way.name;
        EXPECT_FALSE(page->DeleteAction()->isEnabled()) << way.name;

        EXPECT_TRUE(page->ClearAction()->isEnabled()) << way.name;
        way.clear();
        EXPECT_EQ(List()->topLevelItemCount(), 0) << way.name;
        EXPECT_EQ(Heading(), "File (0)") << way.name;
        EXPECT_FALSE(page->ClearAction()->isEnabled()) << way.name;
        EXPECT_FALSE(page->DeleteAction()->isEnabled()) << way.name;
    }
}

TEST_F(Step1Test, HeadingClicksSortByNameFolderAndMoveTheArrowForLength)
{
    sheet->show();
    const std::string beta = Video("f2/Beta.mp4");
    const std::string alpha = Audio("F3/alpha.wav");
    const std::string gamma = Video("f1/Gamma.mp4");
    AddAndWait({beta, alpha, gamma, beta});
    const std::vector<ConversionItem*> added = page->Items();
    QHeaderView* header = List()->header();

    ClickHeading(CConvertStep1::kFileColumn);
    EXPECT_EQ(Column(0), QStringList({"alpha.wav", "Beta.mp4", "Beta.mp4", "Gamma.mp4"}));
    // Equal names keep their order.
    EXPECT_EQ(page->Items()[1], added[0]);
    EXPECT_EQ(page->Items()[2], added[3]);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeading(CConvertStep1::kFileColumn);
    EXPECT_EQ(Column(0), QStringList({"Gamma.mp4", "Beta.mp4", "Beta.mp4", "alpha.wav"}));
    EXPECT_EQ(page->Items()[1], added[0]);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Length: nothing moves but the arrow, and the direction stays.
    ClickHeading(CConvertStep1::kLengthColumn);
    EXPECT_EQ(Column(0), QStringList({"Gamma.mp4", "Beta.mp4", "Beta.mp4", "alpha.wav"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Another column keeps the direction: folders F3, f2, f1 descending without case.
    ClickHeading(CConvertStep1::kFolderColumn);
    EXPECT_EQ(Column(0), QStringList({"alpha.wav", "Beta.mp4", "Beta.mp4", "Gamma.mp4"}));
    EXPECT_EQ(page->SortColumn(), CConvertStep1::kFolderColumn);
    EXPECT_EQ(page->Direction(), CConvertStep1::SortDirection::Descending);

    // Later rows are appended, not sorted in.
    AddAndWait({Video("f0/Aardvark.mp4")});
    EXPECT_EQ(Column(0).last(), "Aardvark.mp4");
}

TEST_F(Step1Test, DropsAddFilesAndFoldersWithCtrlForSubfolders)
{
    const std::string top = Video("drop/top.mp4");
    const std::string deep = Video("drop/sub/deep.mp4");
    Audio("drop/skip.wav");
    const std::string loose = Audio("loose.wav");
    app->App().Settings().defaultFilter = "*.mp4";

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir.File("drop"))), QUrl::fromLocalFile(Q(loose)),
                  QUrl("https://example.org/remote.mp4")});
    // Only local files are taken.
    QMimeData text;
    text.setText("just text");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(page, &refused);
    EXPECT_FALSE(refused.isAccepted());

    struct Case {
        Qt::KeyboardModifiers modifiers;
        Strings expected;  // sorted
    };
    for (const Case& c : {Case{{}, {top, loose}}, Case{Qt::ControlModifier, {top, deep, loose}}}) {
        page->ClearAll();
        // A drag enters, then drops (the drop goes where the entering was accepted).
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(page, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(page, &drop);
        ASSERT_TRUE(WaitAdded());
        Strings paths = Paths();
        std::sort(paths.begin(), paths.end());
        Strings expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected) << c.modifiers.toInt();
        ASSERT_FALSE(paths.empty());
        EXPECT_EQ(page->Items().back()->inputPath, loose);  // drop order kept
    }
}

TEST_F(Step1Test, AddFolderThroughTheFolderDialog)
{
    sheet->show();
    const std::string top = Video("pick/top.mp4");
    Video("pick/sub/deep.mp4");
    Audio("pick/tone.wav");
    AppSettings& settings = app->App().Settings();
    settings.lastFolder = dir.File("pick");
    settings.includeSubfolders = true;
    settings.AddRecentFilter("*.wav");
    settings.AddRecentFilter("*.ogg");

    {
        // Cancel changes nothing.
        ModalAnswerer cancel([](QWidget* modal) {
            if (auto* dialog = qobject_cast<CFolderDialog*>(modal)) {
                dialog->reject();
                return true;
            }
            return false;
        });
        page->AddFolderAction()->trigger();
        EXPECT_FALSE(page->Adding());
        EXPECT_EQ(List()->topLevelItemCount(), 0);
        EXPECT_EQ(settings.lastFolder, dir.File("pick"));
        EXPECT_TRUE(settings.includeSubfolders);
        EXPECT_EQ(settings.recentFilters.Entries(), (Strings{"*.ogg", "*.wav"}));
    }

    QString caption, prompt, shownFilter;
    QStringList offered;
    bool subfoldersShown = false;
    ModalAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<CFolderDialog*>(modal);
        if (dialog == nullptr || dialog->SelectedPath() != Q(dir.File("pick")))
            return false;  // the initial folder is selected once the tree has listed it
        caption = dialog->windowTitle();
        prompt = dialog->PromptLabel()->text();
        shownFilter = dialog->FilterBox()->currentText();
        for (int i = 0; i < dialog->FilterBox()->count(); ++i)
            offered << dialog->FilterBox()->itemText(i);
        subfoldersShown = dialog->SubfoldersBox()->isChecked();
        dialog->FilterBox()->setEditText("*.mp4");
        dialog->SubfoldersBox()->setChecked(false);
        dialog->accept();
        return true;
    });
    page->AddFolderAction()->trigger();
    ASSERT_TRUE(WaitAdded());

    EXPECT_EQ(caption, "Add Folder");
    EXPECT_EQ(prompt, "Select a folder to convert");
    EXPECT_EQ(shownFilter, "*.ogg");
    EXPECT_EQ(offered, QStringList({"*.ogg", "*.wav"}));
    EXPECT_TRUE(subfoldersShown);
    EXPECT_EQ(Paths(), Strings{top});
    EXPECT_EQ(settings.lastFolder, dir.File("pick"));
    EXPECT_FALSE(settings.includeSubfolders);
    EXPECT_EQ(settings.recentFilters.Entries(), (Strings{"*.mp4", "*.ogg", "*.wav"}));
}

TEST_F(Step1Test, AddFilesThroughTheFileDialogKeepsTheFilterIndex)
{
    sheet->show();
    const std::string video = Video("files/a.mp4");
    const std::string audio = Audio("files/b.wav");
    const std::string notes = dir.Write("files/notes.txt", "text\n");
    app->App().Settings().filterIndex = 3;  // out of range for one filter

    QString filter;
    ModalAnswerer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return false;
        filter = dialog->selectedNameFilter();
        if (dialog->directory().absolutePath() != Q(dir.File("files")))
            dialog->setDirectory(Q(dir.File("files")));
        auto* list = dialog->findChild<QListView*>("listView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        for (const std::string& path : {video, audio, notes}) {
            if (!model->index(Q(path)).isValid())
                return false;  // not listed yet: next time
        }
        for (const std::string& path : {video, audio, notes}) {
            list->selectionModel()->select(model->index(Q(path)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    page->AddFilesAction()->trigger();
    ASSERT_TRUE(WaitAdded());
    EXPECT_EQ(filter, "All Files (*)");
    Strings paths = Paths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (Strings{video, audio}));
    EXPECT_EQ(app->App().Settings().filterIndex, 0);
}

TEST_F(Step1Test, ALargeAddArrivesInAFewInsertionsInTheOrderOfThePaths)
{
    const Strings files = ManyLinks(1000);
    sheet->show();
    int insertions = 0;
    QObject::connect(List()->model(), &QAbstractItemModel::rowsInserted, page,
                     [&] { ++insertions; });

    QElapsedTimer clock;
    clock.start();
    AddAndWait(files);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(Paths(), files);
    EXPECT_EQ(Heading(), "File (1000)");
    // The rows that arrive together are inserted together: not one insertion (and one layout
    // of the whole list) per file, but one per batching interval however long the add takes
    // (a coarse timer may fire 5% early), and one more at its end.
    EXPECT_GE(insertions, 1);
    EXPECT_LE(insertions, elapsed / (CConvertStep1::kRowBatchMs * 95 / 100) + 2) << elapsed;
}

TEST_F(Step1Test, CancellingALargeAddKeepsTheRowsAlreadyAdded)
{
    const Strings files = ManyLinks(1000);
    sheet->show();
    // The 11th file waits, so the first insertion comes while the add still runs however fast
    // the machine inspects the others.
    auto held = std::make_unique<HeldFile>(*page, app->App().Engine(), files[10]);
    QString shownProgress;
    int rowsAtCancel = 0;
    QObject::connect(List()->model(), &QAbstractItemModel::rowsInserted, page, [&] {
        if (rowsAtCancel > 0)
            return;
        rowsAtCancel = List()->topLevelItemCount();
        shownProgress = page->ProgressLabel()->text();
        page->CancelButton()->click();
        held->Open();
    });
    int finished = 0;
    QObject::connect(page, &CConvertStep1::AddingFinished, [&] { ++finished; });

    page->AddPaths(files, false);
    EXPECT_TRUE(page->Adding());
    EXPECT_TRUE(page->ProgressRow()->isVisible());
    EXPECT_EQ(page->CancelButton()->text(), "Cancel");
    EXPECT_FALSE(sheet->NextButton()->isEnabled());  // no later page on half a list
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, kGuardMs));

    // The rows that had arrived by the cancel stay, in order; the rest never come.
    const Strings paths = Paths();
    EXPECT_EQ(static_cast<int>(paths.size()), rowsAtCancel);
    ASSERT_LE(paths.size(), 10u);
    EXPECT_EQ(paths, Strings(files.begin(), files.begin() + static_cast<long>(paths.size())));
    EXPECT_EQ(Heading(), QString("File (%1)").arg(paths.size()));
    EXPECT_FALSE(page->ProgressRow()->isVisible());
    EXPECT_EQ(shownProgress, QString("Adding files... %1 of 1000").arg(rowsAtCancel));
    EXPECT_TRUE(sheet->NextButton()->isEnabled());

    // Closing the window in the middle of an add ends cleanly.
    held = std::make_unique<HeldFile>(*page, app->App().Engine(), files[10]);
    const int before = List()->topLevelItemCount();
    page->AddPaths(files, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->topLevelItemCount() > before; }, kGuardMs));
    EXPECT_TRUE(page->Adding());
    held->Open();
    sheet.reset();
}

TEST_F(Step1Test, RightClicksOpenTheListMenuOrReachTheWizard)
{
    ShowActive();
    AddAndWait({Video("a.mp4")});
    List()->clearSelection();

    QPointer<QMenu> shown;
    bool deleteEnabled = true;
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        deleteEnabled = page->DeleteAction()->isEnabled();
        if (shown != nullptr)
            shown->close();
    });
    const QPoint inList(20, 10);
    QContextMenuEvent onList(QContextMenuEvent::Mouse, inList,
                             List()->viewport()->mapToGlobal(inList));
    QApplication::sendEvent(List()->viewport(), &onList);
    EXPECT_EQ(shown, page->ContextMenu());
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(sheet->menuRequests, 0);

    QContextMenuEvent onPage(QContextMenuEvent::Mouse, QPoint(1, 1),
                             page->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(page, &onPage);
    EXPECT_EQ(sheet->menuRequests, 1);
}

// The player follows the selected row; a double click previews it, the playing row shows its
// state, and the player lets a row's item go before the row is deleted. Leaving the page and
// hiding the panel stop the playback.
TEST_F(Step1Test, PlayerFollowsTheSelectionAndLetsDeletedRowsGo)
{
    // Ten hours long: no machine plays it to its end before the pause comes.
    const std::string clip = test::LongConversionClip();
    CPlayerWnd* player = page->Player();
    player->SetVideoOutput("null");
    // The engine's thread changes the playback's state; the panel and the page show it once they
    // have handled the engine's event, which enables or disables Pause.
    const auto shownPlaying = [&] {
        return player->IsPlaying() && player->PauseAction()->isEnabled();
    };
    const auto shownPaused = [&] {
        return player->IsPaused() && !player->PauseAction()->isEnabled();
    };
    ShowActive();
    AddAndWait({dir.Write("a.mp4", test::ReadAll(clip)), dir.Write("b.mp4", test::ReadAll(clip))});
    const std::vector<ConversionItem*> items = page->Items();
    List()->clearSelection();
    EXPECT_EQ(player->Item(), nullptr);
    EXPECT_FALSE(page->PreviewAction()->isEnabled());

    List()->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(player->Item(), items[0]);
    EXPECT_TRUE(page->PreviewAction()->isEnabled());
    EXPECT_TRUE(page->PlayInputAction()->isEnabled());

    const QRect secondRect = List()->visualItemRect(List()->topLevelItem(1));
    const QPoint second(secondRect.left() + 40, secondRect.center().y());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, second);
    ASSERT_TRUE(QTest::qWaitFor(shownPlaying, kGuardMs));
    EXPECT_EQ(player->Item(), items[1]);
    EXPECT_EQ(player->CurrentPlayType(), CPlayerWnd::kPreview);
    EXPECT_EQ(page->RowPicture(1), UiResources::Picture::Playing);
    EXPECT_EQ(page->RowPicture(0), std::nullopt);
    player->PauseAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(shownPaused, kGuardMs));
    EXPECT_EQ(page->RowPicture(1), UiResources::Picture::Paused);

    page->DeleteAction()->trigger();
    EXPECT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(player->Item(), nullptr);
    EXPECT_TRUE(player->IsStopped());

    List()->topLevelItem(0)->setSelected(true);
    page->PlayInputAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(shownPlaying, kGuardMs));
    EXPECT_EQ(player->CurrentPlayType(), CPlayerWnd::kPlayInput);
    page->ShowPlayerAction()->trigger();
    EXPECT_TRUE(player->IsStopped());
    page->ShowPlayerAction()->trigger();

    page->PreviewAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(shownPlaying, kGuardMs));
    sheet->SetActivePage(1);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_EQ(page->RowPicture(0), std::nullopt);
}

// Crop, from the list's menu or as the player's "Crop Video" button, opens the crop dialog on
// the first selected row with its item's margins and stores what OK returns in the item; all
// margins 0 switch the crop off and keep the old margins; Cancel changes nothing.
TEST_F(Step1Test, CropFromTheMenuOrThePlayersButtonStoresTheMarginsInTheItem)
{
    AddAndWait({Video("a.mp4"), Audio("b.wav")});
    ConversionItem* video = page->Items()[0];
    QAction* crop = page->CropAction();
    QList<QAction*> bar = page->Player()->MainToolBar()->actions();
    ASSERT_TRUE(bar.contains(crop));
    auto* button = qobject_cast<QToolButton*>(page->Player()->MainToolBar()->widgetForAction(crop));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Crop Video");

    // What each opening of the dialog sees and answers.
    QStringList shown;
    QMargins answer;
    bool accept = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCropDialog*>(modal);
        if (dialog == nullptr)
            return false;
        QStringList fields;
        for (auto side :
             {CCropDialog::kLeft, CCropDialog::kTop, CCropDialog::kRight, CCropDialog::kBottom})
            fields << dialog->Field(side)->Text();
        shown << fields.join(",");
        dialog->Field(CCropDialog::kLeft)->SetValue(answer.left());
        dialog->Field(CCropDialog::kTop)->SetValue(answer.top());
        dialog->Field(CCropDialog::kRight)->SetValue(answer.right());
        dialog->Field(CCropDialog::kBottom)->SetValue(answer.bottom());
        dialog->Buttons()
            ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
        return true;
    });

    // Nothing selected, or an audio file: disabled, and nothing opens.
    List()->clearSelection();
    EXPECT_FALSE(crop->isEnabled());
    List()->topLevelItem(1)->setSelected(true);
    EXPECT_FALSE(crop->isEnabled());
    page->Crop();
    EXPECT_TRUE(shown.isEmpty());

    List()->clearSelection();
    List()->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(crop->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    answer = QMargins(10, 20, 30, 40);
    crop->trigger();
    EXPECT_EQ(shown, QStringList({"0,0,0,0"}));
    EXPECT_EQ(video->flags & kItemCrop, kItemCrop);
    EXPECT_EQ(QMargins(video->cropLeft, video->cropTop, video->cropRight, video->cropBottom),
              QMargins(10, 20, 30, 40));

    // Cancel, from the player's button: nothing changes.
    answer = QMargins(1, 1, 1, 1);
    accept = false;
    button->click();
    EXPECT_EQ(shown.last(), "10,20,30,40");
    EXPECT_EQ(video->cropLeft, 10);
    EXPECT_EQ(video->flags & kItemCrop, kItemCrop);

    // All margins 0: the crop goes off, the margins stay for the next time.
    answer = QMargins();
    accept = true;
    button->click();
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(video->flags & kItemCrop, 0u);
    EXPECT_EQ(QMargins(video->cropLeft, video->cropTop, video->cropRight, video->cropBottom),
              QMargins(10, 20, 30, 40));
}

// Settings (its key, its toolbar button or a double click on the player panel) opens the
// settings sheet on a copy of the first selected row's item: OK hands over a changed copy and
// the player shows the new range; Cancel, or OK without a change, leaves the item alone.
TEST_F(Step1Test, SettingsOpensTheSheetOnACopyAndOkHandsItOver)
{
    AddAndWait({Audio("b.wav"), Video("a.mp4")});
    ShowActive();
    ConversionItem* audio = page->Items()[0];
    QAction* settings = page->SettingsAction();
    List()->clearSelection();
    page->UpdateCommands();
    EXPECT_FALSE(settings->isEnabled());

    // Each opening: the sheet's title and first page are noted, the Clip page's range set,
    // then OK or Cancel.
    QStringList titles;
    bool accept = true;
    std::int32_t newStart = 500;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* sheetShown = qobject_cast<CInputSheet*>(modal);
        if (sheetShown == nullptr)
            return false;
        titles << sheetShown->windowTitle();
        EXPECT_EQ(sheetShown->Tabs()->currentIndex(), 0);
        sheetShown->Tabs()->setCurrentIndex(CInputSheet::kClipPage);
        auto* clip = static_cast<CInputPage2*>(sheetShown->PageAt(CInputSheet::kClipPage));
        clip->RangeBox()->setChecked(true);
        clip->StartEdit()->SetTime(newStart);
        sheetShown->Buttons()
            ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
        return true;
    });

    List()->topLevelItem(0)->setSelected(true);
    List()->topLevelItem(1)->setSelected(true);
    page->UpdateCommands();
    ASSERT_TRUE(settings->isEnabled());
    accept = false;
    QTest::keyClick(List(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(titles, QStringList{"Settings - b.wav"});
    EXPECT_EQ(audio->flags & kItemRange, 0u);

    accept = true;
    qobject_cast<QToolButton*>(page->MainToolBar()->widgetForAction(settings))->click();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(audio->flags & kItemRange, kItemRange);
    EXPECT_EQ(audio->rangeStart, 500);
    EXPECT_EQ(audio->rangeEnd, audio->inputInfo.DurationMs());
    EXPECT_EQ(List()->topLevelItem(0)->text(CConvertStep1::kFileColumn), "b.wav");
    // The player follows the first selected row and shows the new range.
    ASSERT_EQ(page->Player()->Item(), audio);
    EXPECT_EQ(page->Player()->PositionSlider()->SelectionStart(), 500);

    // A double click on the panel is Settings; the same settings again change nothing.
    QTest::mouseDClick(page->Player(), Qt::LeftButton);
    EXPECT_EQ(titles.size(), 3);
    EXPECT_EQ(audio->rangeStart, 500);
}

// What a row's mark and tooltip say of its item's own settings, in the program's value texts.
TEST_F(Step1Test, SettingsSummaryListsEachSettingOfItsOwn)
{
    const auto with = [](const std::function<void(ConversionItem&)>& set) {
        ConversionItem item;
        item.inputPath = "/clips/a.mp4";
        set(item);
        return CConvertStep1::SettingsSummary(item);
    };
    struct Case {
        const char* name;
        std::function<void(ConversionItem&)> set;
        QString summary;
    };
    const std::vector<Case> cases = {
        {"nothing", [](ConversionItem&) {}, ""},
        {"values without their switches",
         [](ConversionItem& item) {
             item.rangeStart = 1000;
             item.cropLeft = 8;
             item.audioPath = "/a.wav";
             item.title = "Song";
         },
         ""},
        {"range",
         [](ConversionItem& item) {
             item.flags = kItemRange;
             item.rangeStart = 1000;
             item.rangeEnd = 3723004;
         },
         "Range: 00:00:01.000 - 01:02:03.004"},
        {"size limit",
         [](ConversionItem& item) {
             item.flags = kItemSizeLimit;
             item.sizeLimit = 1025;
         },
         "Size limit: 2 KB"},
        {"crop",
         [](ConversionItem& item) {
             item.flags = kItemCrop;
             item.cropLeft = 8;
             item.cropRight = 16;
             item.cropBottom = 2;
         },
         "Crop: left 8, top 0, right 16, bottom 2"},
        {"replacement audio",
         [](ConversionItem& item) {
             item.flags = kItemReplacementAudio;
             item.audioPath = "/music/it's \xC3\xA9t\xC3\xA9.wav";
         },
         QString::fromUtf8("Replacement audio: it's \xC3\xA9t\xC3\xA9.wav")},
        {"tags",
         [](ConversionItem& item) {
             item.flags = kItemWriteTags;
             item.title = "Song";
             item.album = "\"Live\"";
             item.year = 2024;
             item.track = 0;
         },
         "Tags: Title \"Song\", Album \"\"Live\"\", Year 2024, Track 0"},
        {"tags all empty",
         [](ConversionItem& item) {
             item.flags = kItemWriteTags;
             item.track = -1;
         },
         "Tags: all empty"},
        {"several, one a line",
         [](ConversionItem& item) {
             item.flags = kItemRange | kItemCrop | kItemWriteTags;
             item.rangeEnd = 2000;
             item.cropTop = 4;
             item.author = "Me";
             item.track = -1;
         },
         "Range: 00:00:00.000 - 00:00:02.000\nCrop: left 0, top 4, right 0, bottom 0\n"
         "Tags: Author \"Me\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(with(c.set), c.summary) << c.name;
}

// Whether the mark is painted at the right end of row `row`'s name: some of its amber.
bool MarkPainted(QTreeWidget* list, int row)
{
    const QModelIndex index = list->model()->index(row, CConvertStep1::kFileColumn);
    const QRect place = StatePictureDelegate::MarkPlace(list->visualRect(index));
    const QImage picture = list->viewport()->grab().toImage();
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            const QColor color =
                picture.pixelColor(x * picture.width() / list->viewport()->width(),
                                   y * picture.height() / list->viewport()->height());
            if (color.red() > 200 && color.green() > 140 && color.green() < 220 &&
                color.blue() < 110)
                return true;
        }
    }
    return false;
}

// A row whose item gets a range, replacement audio or tags through the settings sheet, or a
// crop through the crop dialog, shows the mark with the settings as its tooltip; the Length
// column keeps the file's length. The sheet's Browse for the replacement audio starts where
// the user was last.
TEST_F(Step1Test, RowsWithSettingsOfTheirOwnShowTheMarkAndTheSettingsAsItsTooltip)
{
    ShowActive();
    const std::string tone = Audio("sounds/tone.wav");
    app->App().Settings().lastFolder = dir.File("sounds");
    AddAndWait({Video("videos/a.mp4"), Video("videos/c.mp4")});
    const test::ProbedFile probed = test::Probe(page->Items()[0]->inputPath);
    ASSERT_TRUE(probed.ok);
    const QString length = List()->topLevelItem(0)->text(CConvertStep1::kLengthColumn);
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(List()->topLevelItem(row)->toolTip(CConvertStep1::kFileColumn).isEmpty());
        EXPECT_FALSE(MarkPainted(List(), row)) << row;
    }

    // The sheet: the Clip page's range from 0.5 s, the Metadata page's title and year, and the
    // Audio page's Browse, whose file dialog picks the tone; then OK.
    enum class Stage { Fill, Browsing, Chosen };
    Stage stage = Stage::Fill;
    QString browseStart;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            browseStart = files->directory().absolutePath();
            auto* list = files->findChild<QListView*>("listView");
            auto* model = qobject_cast<QFileSystemModel*>(list->model());
            if (!model->index(Q(tone)).isValid())
                return false;  // not listed yet: next time
            list->selectionModel()->select(model->index(Q(tone)),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            static_cast<QDialog*>(files)->accept();
            return true;
        }
        auto* shown = qobject_cast<CInputSheet*>(modal);
        if (shown == nullptr)
            return false;
        auto* audioPage = static_cast<CInputPage4*>(shown->PageAt(CInputSheet::kAudioPage));
        switch (stage) {
            case Stage::Fill: {
                // A page is loaded from the copy as it is first shown.
                shown->Tabs()->setCurrentIndex(CInputSheet::kClipPage);
                auto* clip = static_cast<CInputPage2*>(shown->PageAt(CInputSheet::kClipPage));
                clip->RangeBox()->setChecked(true);
                clip->StartEdit()->SetTime(500);  // the clip lasts 1 s
                shown->Tabs()->setCurrentIndex(CInputSheet::kMetadataPage);
                auto* tags = static_cast<CInputPage5*>(shown->PageAt(CInputSheet::kMetadataPage));
                tags->WriteBox()->setChecked(true);
                tags->TitleEdit()->setText("Song");
                tags->YearEdit()->setText("2024");
                shown->Tabs()->setCurrentIndex(CInputSheet::kAudioPage);
                audioPage->ReplaceBox()->setChecked(true);
                stage = Stage::Browsing;
                QMetaObject::invokeMethod(audioPage->BrowseButton(), &QPushButton::click,
                                          Qt::QueuedConnection);
                return false;
            }
            case Stage::Browsing:
                if (audioPage->PathEdit()->text() != Q(tone))
                    return false;
                stage = Stage::Chosen;
                QMetaObject::invokeMethod(shown->Buttons()->button(QDialogButtonBox::Ok),
                                          &QPushButton::click, Qt::QueuedConnection);
                return true;
            case Stage::Chosen:
                return true;
        }
        return false;
    });
    List()->clearSelection();
    List()->topLevelItem(0)->setSelected(true);
    page->SettingsAction()->trigger();
    ASSERT_EQ(stage, Stage::Chosen);
    EXPECT_EQ(browseStart, Q(dir.File("sounds")));

    const ConversionItem* item = page->Items()[0];
    const QStringList lines =
        List()->topLevelItem(0)->toolTip(CConvertStep1::kFileColumn).split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0].toStdString(), "Range: 00:00:00.500 - " + FormatTime(item->rangeEnd));
    EXPECT_NEAR(item->rangeEnd, probed.duration * 1000, 50);
    EXPECT_EQ(lines[1].toStdString(), "Replacement audio: tone.wav");
    EXPECT_TRUE(lines[2].startsWith("Tags: Title \"Song\"")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("Year 2024")) << lines[2].toStdString();
    EXPECT_EQ(List()->topLevelItem(0)->text(CConvertStep1::kLengthColumn), length);
    EXPECT_TRUE(MarkPainted(List(), 0));
    EXPECT_FALSE(MarkPainted(List(), 1));

    // The crop dialog's margins on the second row; all margins 0 take the mark away again.
    QMargins margins(8, 0, 8, 0);
    ModalAnswerer crop([&](QWidget* modal) {
        auto* dialog = qobject_cast<CCropDialog*>(modal);
        if (dialog == nullptr)
            return false;
        dialog->Field(CCropDialog::kLeft)->SetValue(margins.left());
        dialog->Field(CCropDialog::kTop)->SetValue(margins.top());
        dialog->Field(CCropDialog::kRight)->SetValue(margins.right());
        dialog->Field(CCropDialog::kBottom)->SetValue(margins.bottom());
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    List()->clearSelection();
    List()->topLevelItem(1)->setSelected(true);
    page->CropAction()->trigger();
    EXPECT_EQ(List()->topLevelItem(1)->toolTip(CConvertStep1::kFileColumn),
              "Crop: left 8, top 0, right 8, bottom 0");
    EXPECT_TRUE(MarkPainted(List(), 1));

    // The tooltip shows where the mark is.
    const QModelIndex marked = List()->model()->index(0, CConvertStep1::kFileColumn);
    const QPoint at = StatePictureDelegate::MarkPlace(List()->visualRect(marked)).center();
    QHelpEvent help(QEvent::ToolTip, at, List()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(List()->viewport(), &help);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kGuardMs));
    EXPECT_EQ(QToolTip::text(), lines.join('\n'));
    QToolTip::hideText();

    margins = QMargins();
    page->CropAction()->trigger();
    EXPECT_TRUE(List()->topLevelItem(1)->toolTip(CConvertStep1::kFileColumn).isEmpty());
    EXPECT_FALSE(MarkPainted(List(), 1));
}

// Add Files and Add Folder start where the user was last (a folder that has gone: its nearest
// parent), and the folder of the files chosen is where the next Add Folder starts; without a
// last folder, they start in the most recent output folder.
TEST_F(Step1Test, AddFilesAndAddFolderStartWhereTheUserWasLast)
{
    sheet->show();
    const std::string chosen = Video("picked/a.mp4");
    Video("kept/b.mp4");
    AppSettings& settings = app->App().Settings();
    settings.lastFolder = dir.File("kept/gone/deeper");

    QString filesStart;
    ModalAnswerer files([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return false;
        filesStart = dialog->directory().absolutePath();
        dialog->setDirectory(Q(dir.File("picked")));
        auto* list = dialog->findChild<QListView*>("listView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        if (!model->index(Q(chosen)).isValid())
            return false;  // not listed yet: next time
        list->selectionModel()->select(model->index(Q(chosen)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    page->AddFilesAction()->trigger();
    ASSERT_TRUE(WaitAdded());
    EXPECT_EQ(filesStart, Q(dir.File("kept")));
    EXPECT_EQ(Paths(), Strings{chosen});
    EXPECT_EQ(settings.lastFolder, dir.File("picked"));

    // Each Add Folder is cancelled once its start folder is selected.
    QString folderStart;
    ModalAnswerer folders([&](QWidget* modal) {
        auto* dialog = qobject_cast<CFolderDialog*>(modal);
        if (dialog == nullptr || dialog->SelectedPath().isEmpty())
            return false;
        folderStart = dialog->SelectedPath();
        dialog->reject();
        return true;
    });
    page->AddFolderAction()->trigger();
    EXPECT_EQ(folderStart, Q(dir.File("picked")));

    settings.lastFolder = dir.File("kept/gone");
    page->AddFolderAction()->trigger();
    EXPECT_EQ(folderStart, Q(dir.File("kept")));

    settings.lastFolder.clear();
    settings.AddRecentFolder(dir.Path());
    page->AddFolderAction()->trigger();
    EXPECT_EQ(folderStart, Q(dir.Path()));
}

}  // namespace
}  // namespace pellumar
