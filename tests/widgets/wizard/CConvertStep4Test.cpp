// The results page on real outputs: the rows after a run, rename in place, delete to the trash
// and for good, copy and move, properties, the playlist and the commands' rules. Dialogs are
// answered by a timer as a user would.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/RunObserver.h"
#include "core/input/InputPaths.h"
#include "core/input/Playlist.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/COutputPage1.h"
#include "widgets/sheets/COutputSheet.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CPropertySheetEx2.h"

// Readable failure messages for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace pellumar {
namespace {

using test::ModalAnswerer;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool Exists(const std::string& path)
{
    return QFileInfo::exists(Q(path));
}

// Answers the message boxes in turn with `buttons` (the last one for any further box) and
// keeps their texts.
std::function<bool(QWidget*)> AnswerBoxes(std::vector<QMessageBox::StandardButton> buttons,
                                          QStringList* texts)
{
    auto next = std::make_shared<std::size_t>(0);
    return [buttons, texts, next](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        texts->push_back(box->text());
        const QMessageBox::StandardButton answer = buttons[std::min(*next, buttons.size() - 1)];
        ++*next;
        box->button(answer)->click();
        return true;
    };
}

// Answers the folder picker with `folder`, which need not exist yet (typed into the name field,
// as a user may), then the message boxes as AnswerBoxes does.
std::function<bool(QWidget*)> PickFolder(const QString& folder, QString* title,
                                         std::vector<QMessageBox::StandardButton> buttons,
                                         QStringList* texts)
{
    auto boxes = AnswerBoxes(std::move(buttons), texts);
    return [folder, title, boxes](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            *title = dialog->windowTitle();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
            // QFileDialog itself accepts only existing folders; the page must make it.
            dialog->QDialog::accept();
            return true;
        }
        return boxes(modal);
    };
}

// Records the run's outcome; outputs never exist beforehand, so nothing is asked.
class Recorder : public RunObserver {
public:
    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::No; }
    void ItemStarted(int) override {}
    void ItemFinished(int, ItemState) override {}
    void ItemTotal(int, std::int64_t) override {}
    void ItemPosition(int, std::int64_t) override {}
    void ItemStatus(int, const std::string&) override {}
    void ItemMessage(int, const std::string&) override {}
    void RunEnded() override {}
};

std::string SmallClip()
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = 160;
    spec.height = 120;
    spec.sampleRate = 22050;
    return test::CachedClip("step4-160x120-1s.mp4", spec);
}

class Step4 : public test::GuiTest {
protected:
    Step4()
    {
        page = new CConvertStep4(app.App(), [this] {
            std::vector<ConversionItem*> list;
            for (const auto& item : items)
                list.push_back(item.get());
            return list;
        });
        sheet.AddPage(page);
    }

    // An item of a copy of the small clip named `name` in the input folder.
    ConversionItem& AddItem(const std::string& name)
    {
        const std::string input = dir.Write("in/" + name, test::ReadAll(SmallClip()));
        items.push_back(std::make_unique<ConversionItem>());
        EXPECT_TRUE(MakeItem(app.App().Engine(), input, *items.back())) << input;
        return *items.back();
    }

    // An item whose output `name` in `folder` of the test folder was made by ffmpeg.
    ConversionItem& AddConverted(const std::string& name, const std::string& folder = "out")
    {
        ConversionItem& item = AddItem(name);
        item.outputPath = dir.Write(folder + "/" + name, test::ReadAll(SmallClip()));
        item.state = ItemState::Converted;
        return item;
    }

    ConversionItem& AddFailed(const std::string& name)
    {
        ConversionItem& item = AddItem(name);
        item.outputPath = dir.File("out/" + name);
        item.state = ItemState::Error;
        return item;
    }

    void Show()
    {
        sheet.SetActivePage(0);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        FocusList();
    }

    // Keys reach the page's commands only in the active window with the focus in the page.
    void FocusList()
    {
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        List()->setFocus();
    }

    QTreeWidget* List() const { return page->List(); }
    QString Text(int row, int column) const { return List()->topLevelItem(row)->text(column); }
    QString Heading() const { return List()->headerItem()->text(0); }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < List()->topLevelItemCount(); ++row)
            names.push_back(Text(row, 0));
        return names;
    }

    void Select(std::initializer_list<int> rows)
    {
        List()->clearSelection();
        for (int row : rows)
            List()->topLevelItem(row)->setSelected(true);
    }

    // Types `name` into the row editor that Rename opened and presses Enter. The rename is
    // posted when the editor closes, before the editor is deleted: once it is gone, one more
    // round of events runs the rename.
    void TypeName(const QString& name)
    {
        QPointer<QLineEdit> editor = List()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 10000));
        QCoreApplication::processEvents();
    }

    test::TestApp app;
    test::TempDir dir;
    std::vector<std::unique_ptr<ConversionItem>> items;
    CPropertySheetEx2 sheet;
    CConvertStep4* page = nullptr;
};

TEST_F(Step4, AfterARunListsConvertedRowsAndGreysTheFailedOne)
{
    AddItem("first.avi");
    AddItem("second.avi");
    ConversionItem& lost = AddItem("lost.avi");
    // An input that is gone by the time of the run fails.
    ASSERT_TRUE(QFile::remove(Q(lost.inputPath)));
    RunSettings settings;
    settings.outputFolder = dir.File("out");
    ASSERT_TRUE(QDir().mkpath(Q(settings.outputFolder)));
    const OutputFormat* mp4 = app.App().Catalogue().FindFormat("MP4");
    settings.preset = mp4->Presets()[static_cast<std::size_t>(mp4->DefaultPreset())].get();
    Recorder recorder;
    std::vector<ConversionItem*> pointers;
    for (const auto& item : items)
        pointers.push_back(item.get());
    ConversionRun run(app.App().Engine(), pointers, settings, recorder);
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    ASSERT_EQ(items[0]->state, ItemState::Converted);
    ASSERT_EQ(items[1]->state, ItemState::Converted);
    ASSERT_EQ(items[2]->state, ItemState::Error);

    sheet.SetActivePage(0);
    EXPECT_EQ(page->HeaderTitle(), "Converted");
    EXPECT_EQ(page->HeaderSubtitle(), "You may rename output files");
    EXPECT_TRUE(sheet.BackButton()->isEnabled());
    EXPECT_TRUE(sheet.NextButton()->isEnabled());
    EXPECT_EQ(sheet.NextButton()->text(), "&Restart");
    EXPECT_EQ(page->OnWizardBack(), 1);
    EXPECT_EQ(page->OnWizardNext(), 0);

    EXPECT_EQ(Heading(), "File (2/3)");
    EXPECT_EQ(Names(), (QStringList{"first.mp4", "second.mp4", "lost.mp4"}));
    const QColor grey = List()->palette().color(QPalette::Dark);
    for (int row = 0; row < 2; ++row) {
        // The length is the output's, inspected again when the page opened.
        const double seconds = test::Probe(items[row]->outputPath).duration;
        EXPECT_EQ(Text(row, 1).left(6), "00:00:");
        EXPECT_NEAR(Text(row, 1).mid(6).toDouble(), seconds, 0.1) << Text(row, 1).toStdString();
        EXPECT_EQ(Text(row, 2), Q(dir.File("out")));
        EXPECT_EQ(List()->topLevelItem(row)->data(0, CConvertStep4::kStatePictureRole).toInt(),
                  static_cast<int>(UiResources::Picture::Converted));
        EXPECT_NE(List()->topLevelItem(row)->foreground(0).color(), grey);
        EXPECT_TRUE(List()->topLevelItem(row)->flags() & Qt::ItemIsEditable);
    }
    QTreeWidgetItem* failed = List()->topLevelItem(2);
    EXPECT_TRUE(failed->text(1).isEmpty());
    EXPECT_TRUE(failed->text(2).isEmpty());
    EXPECT_EQ(failed->data(0, CConvertStep4::kStatePictureRole).toInt(),
              static_cast<int>(UiResources::Picture::Failed));
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(failed->foreground(column).color(), grey) << column;
    EXPECT_FALSE(failed->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(page->SavePlaylistAction()->isEnabled());
}

// What the run read back of an output on its worker is shown as it is: the page reads only the
// outputs nothing is known of, so that thousands of them never hold up the window.
TEST_F(Step4, ShowsTheOutputInformationTheRunReadBack)
{
    ConversionItem& known = AddConverted("known.mp4");
    known.outputInfo.Block().duration = 7250000;  // as the run read it
    known.outputInfo.IndexStreams();
    AddConverted("unknown.mp4");
    sheet.SetActivePage(0);
    EXPECT_EQ(Text(0, 1), "00:00:07.250");
    EXPECT_NEAR(Text(1, 1).mid(6).toDouble(), test::Probe(items[1]->outputPath).duration, 0.1)
        << Text(1, 1).toStdString();
    EXPECT_FALSE(items[1]->outputInfo.Empty());
}

TEST_F(Step4, CommandsNeedASelectionAndThePlaylistAConvertedItem)
{
    AddFailed("a.mp4");
    AddFailed("b.mp4");
    sheet.SetActivePage(0);
    EXPECT_EQ(Heading(), "File (0/2)");
    EXPECT_FALSE(page->SavePlaylistAction()->isEnabled());

    // Disabled, it opens nothing even when called; any dialog is closed and noted.
    QStringList texts;
    ModalAnswerer answerer([&texts](QWidget* modal) {
        texts.push_back(QString::fromLatin1(modal->metaObject()->className()));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return true;
    });
    page->SaveAsPlaylist();
    EXPECT_TRUE(texts.isEmpty());
}

// A failed row has no output and a skipped row's file is not this run's: neither offers the
// file commands, Play or Properties, however they are given, and with converted rows among the
// selection the commands work on those only. Play Input stays, for a look at what failed.
TEST_F(Step4, RowsWithoutOutputAreLeftOutOfTheFileCommands)
{
    AddFailed("failed.mp4");
    ConversionItem& skipped = AddConverted("skipped.mp4");
    skipped.state = ItemState::Skipped;  // its file was there before the run and stays
    ConversionItem& converted = AddConverted("converted.mp4");
    Show();
    CPlayerWnd* player = page->Player();
    const std::vector<QAction*> rowCommands = {page->CopyToAction(), page->MoveToAction(),
                                               page->RenameAction(), page->DeleteAction(),
                                               page->PropertiesAction()};
    for (QAction* action : rowCommands)
        EXPECT_FALSE(action->isEnabled()) << action->iconText().toStdString();

    QStringList opened;
    auto answerer = std::make_unique<ModalAnswerer>([&opened](QWidget* modal) {
        opened.push_back(QString::fromLatin1(modal->metaObject()->className()));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        return true;
    });
    for (const std::initializer_list<int> rows :
         {std::initializer_list<int>{0}, std::initializer_list<int>{1},
          std::initializer_list<int>{0, 1}}) {
        Select(rows);
        const std::string what =
            std::to_string(rows.size()) + " row(s) from row " + std::to_string(*rows.begin());
        for (QAction* action : rowCommands)
            EXPECT_FALSE(action->isEnabled()) << action->iconText().toStdString() << " " << what;
        // The panel follows the row: its input plays, its output does not.
        EXPECT_EQ(player->Item(), items[static_cast<std::size_t>(*rows.begin())].get());
        EXPECT_FALSE(page->PlayAction()->isEnabled()) << what;
        EXPECT_FALSE(player->PlayAction()->isEnabled()) << what;
        EXPECT_TRUE(page->PlayInputAction()->isEnabled()) << what;

        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Delete),
              QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_C),
              QKeySequence(Qt::CTRL | Qt::Key_M)}) {
            QTest::keySequence(List(), keys);
        }
        page->Properties();
        page->Player()->DoubleClicked();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString() << " " << what;
        EXPECT_EQ(List()->viewport()->findChild<QLineEdit*>(), nullptr) << what;
    }
    // A double click on the skipped row plays nothing.
    const QRect rowRect = List()->visualItemRect(List()->topLevelItem(1));
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       QPoint(rowRect.left() + 40, rowRect.center().y()));
    EXPECT_TRUE(player->Options().file.empty()) << player->Options().file;
    EXPECT_EQ(Names(), (QStringList{"failed.mp4", "skipped.mp4", "converted.mp4"}));
    EXPECT_TRUE(Exists(skipped.outputPath));
    answerer.reset();

    // Mixed with a converted row: that one is the commands' only row.
    Select({0, 1, 2});
    for (QAction* action : rowCommands)
        EXPECT_TRUE(action->isEnabled()) << action->iconText().toStdString();
    QString title;
    {
        ModalAnswerer sheetAnswerer([&](QWidget* modal) {
            auto* properties = qobject_cast<COutputSheet*>(modal);
            if (properties == nullptr)
                return false;
            title = properties->windowTitle();
            properties->reject();
            return true;
        });
        page->PropertiesAction()->trigger();
    }
    EXPECT_EQ(title, "converted.mp4");

    FocusList();
    QTest::keyClick(List(), Qt::Key_F2);
    QLineEdit* editor = List()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "converted.mp4");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return List()->viewport()->findChild<QLineEdit*>() == nullptr; }, 10000));

    QStringList questions;
    {
        ModalAnswerer boxes(AnswerBoxes({QMessageBox::Yes}, &questions));
        FocusList();
        QTest::keyClick(List(), Qt::Key_Delete, Qt::ShiftModifier);
    }
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("\"converted.mp4\"")) << questions[0].toStdString();
    EXPECT_FALSE(Exists(converted.outputPath));
    EXPECT_TRUE(Exists(skipped.outputPath));
    EXPECT_EQ(Names(), (QStringList{"failed.mp4", "skipped.mp4"}));
    EXPECT_EQ(Heading(), "File (0/2)");
}

TEST_F(Step4, ContextMenuOnTheListOnlyAndGreyedWithoutASelection)
{
    AddConverted("a.mp4");
    Show();
    QStringList shown;
    std::vector<bool> enabled;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                shown.push_back(action->isSeparator() ? "-" : action->text());
                enabled.push_back(action->isEnabled());
            }
            menu->close();
        }
    });
    closer.start(10);
    QContextMenuEvent onList(QContextMenuEvent::Mouse, QPoint(5, 5),
                             List()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(List()->viewport(), &onList);
    EXPECT_EQ(shown, (QStringList{"&Play\tCtrl+P", "Play Input", "-", "&Rename\tF2", "&Delete\tDel",
                                  "-", "Properties..."}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false, false, true, false}));

    // Elsewhere on the page the request is left to the wizard: the list's menu stays shut.
    shown.clear();
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(1, 1),
                                page->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(page, &elsewhere);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(Step4, RenameGivesTheFileExactlyTheTypedNameAndNeverReplaces)
{
    struct Case {
        QString typed;
        QString expected;  // the name the file has afterwards
        bool refused;      // a message says why nothing changed
    };
    const std::vector<Case> cases = {
        {"renamed clip.mp4", "renamed clip.mp4", false},
        {"A.MP4", "a.mp4", false},  // letter case alone changes nothing
        {"no extension", "no extension", false},
        {"b.mp4", "a.mp4", true},  // b.mp4 exists: nothing is replaced
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = "case " + std::to_string(i);
        items.clear();
        ConversionItem& a = AddConverted("a.mp4", folder);
        ConversionItem& b = AddConverted("b.mp4", folder);
        dir.Write(folder + "/b.mp4", "other content");
        const std::string original = test::ReadAll(a.outputPath);
        Show();
        Select({0});
        QStringList texts;
        ModalAnswerer answerer(AnswerBoxes({QMessageBox::Ok}, &texts));
        QTest::keyClick(List(), Qt::Key_F2);
        TypeName(c.typed);

        const std::string expected = dir.File(folder + "/" + c.expected.toStdString());
        EXPECT_EQ(a.outputPath, expected) << c.typed.toStdString();
        EXPECT_EQ(Text(0, 0), c.expected) << c.typed.toStdString();
        EXPECT_TRUE(test::ReadAll(expected) == original) << c.typed.toStdString();
        EXPECT_EQ(test::ReadAll(b.outputPath), "other content");
        EXPECT_EQ(QDir(Q(dir.File(folder))).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << c.typed.toStdString();
        EXPECT_EQ(texts.size(), c.refused ? 1 : 0) << c.typed.toStdString();
        if (c.refused) {
            EXPECT_TRUE(texts.value(0).contains("already exists")) << texts.value(0).toStdString();
        }
    }
}

// The row editor opens with the name selected without its extension, as in a file manager,
// whether F2 or a click on the selected row's name opens it; Escape keeps the file as it was.
TEST_F(Step4, RenameSelectsTheNameWithoutItsExtension)
{
    struct Case {
        std::string name;
        QString selected;
        bool byClick;
    };
    const std::vector<Case> cases = {
        {"clip.mp3", "clip", false},
        {"no extension", "no extension", false},
        {"my.song.mp3", "my.song", false},
        {".hidden", ".hidden", false},
        {"clicked.name.mkv", "clicked.name", true},
    };
    for (const Case& c : cases) {
        items.clear();
        ConversionItem& item = AddConverted(c.name, "selection");
        Show();
        Select({0});
        if (c.byClick) {
            const QRect rowRect = List()->visualItemRect(List()->topLevelItem(0));
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                              QPoint(rowRect.left() + 60, rowRect.center().y()));
        } else {
            QTest::keyClick(List(), Qt::Key_F2);
        }
        QPointer<QLineEdit> editor;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (editor = List()->viewport()->findChild<QLineEdit*>()) != nullptr; },
            10000))
            << c.name;
        EXPECT_EQ(editor->text(), Q(c.name));
        EXPECT_EQ(editor->selectedText(), c.selected) << c.name;
        EXPECT_EQ(editor->selectionStart(), 0) << c.name;
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(item.outputPath, dir.File("selection/" + c.name));
        EXPECT_TRUE(Exists(item.outputPath)) << c.name;
        EXPECT_EQ(Text(0, 0), Q(c.name));
    }
}

TEST_F(Step4, DeleteAsksThenTrashesOrWithShiftDeletesForGood)
{
    const std::string trash = app.Home().File("data/Trash");
    struct Case {
        bool shift;
        QMessageBox::StandardButton answer;
    };
    for (const Case& c : {Case{false, QMessageBox::Yes}, Case{true, QMessageBox::Yes},
                          Case{false, QMessageBox::No}, Case{true, QMessageBox::No}}) {
        items.clear();
        QDir(Q(trash)).removeRecursively();
        ConversionItem& a = AddConverted("a.mp4");
        AddFailed("b.mp4");
        Show();
        Select({0, 1});
        QStringList texts;
        ModalAnswerer answerer(AnswerBoxes({c.answer}, &texts));
        QTest::keyClick(List(), Qt::Key_Delete, c.shift ? Qt::ShiftModifier : Qt::NoModifier);

        // One question, naming the file and saying where it goes.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains("\"a.mp4\"")) << texts[0].toStdString();
        EXPECT_EQ(texts[0].contains("trash"), !c.shift) << texts[0].toStdString();
        EXPECT_EQ(texts[0].contains("for good"), c.shift) << texts[0].toStdString();
        const bool deleted = c.answer == QMessageBox::Yes;
        EXPECT_EQ(Exists(a.outputPath), !deleted);
        EXPECT_EQ(Exists(trash + "/files/a.mp4"), deleted && !c.shift);
        // The row goes, the item stays as it was.
        EXPECT_EQ(Names(), deleted ? QStringList{"b.mp4"} : (QStringList{"a.mp4", "b.mp4"}));
        EXPECT_EQ(Heading(), deleted ? "File (0/1)" : "File (1/2)");
        EXPECT_EQ(a.state, ItemState::Converted);
        EXPECT_EQ(a.outputPath, dir.File("out/a.mp4"));
    }
}

TEST_F(Step4, CopyAndMoveMakeTheMissingFolderAndMoveDropsRowsUntilTheNextVisit)
{
    ConversionItem& a = AddConverted("a.mp4");
    ConversionItem& b = AddConverted("b.mp4");
    AddFailed("c.mp4");
    AddConverted("d.mp4");
    Show();

    // Copy a and the failed c into a folder two levels of which do not exist.
    const std::string copies = dir.File("copies/x/y");
    Select({0, 2});
    QString title;
    QStringList texts;
    {
        ModalAnswerer answerer(PickFolder(Q(copies), &title, {QMessageBox::No}, &texts));
        QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    }
    EXPECT_EQ(title, "Select Destination Folder");
    EXPECT_TRUE(texts.isEmpty()) << texts.join("; ").toStdString();
    EXPECT_TRUE(test::ReadAll(copies + "/a.mp4") == test::ReadAll(a.outputPath));
    EXPECT_EQ(QDir(Q(copies)).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp4"});
    EXPECT_EQ(List()->topLevelItemCount(), 4);

    // Again: the copy there is replaced only after a question, answered No.
    dir.Write("copies/x/y/a.mp4", "kept");
    {
        ModalAnswerer answerer(PickFolder(Q(copies), &title, {QMessageBox::No}, &texts));
        page->CopyToAction()->trigger();
    }
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("\"a.mp4\" already exists")) << texts[0].toStdString();
    EXPECT_EQ(test::ReadAll(copies + "/a.mp4"), "kept");

    // Move a and b: both rows go, the items keep their output paths.
    const std::string moved = dir.File("moved/deeper");
    const std::string aPath = a.outputPath;
    const std::string aBytes = test::ReadAll(aPath);
    Select({0, 1});
    FocusList();
    texts.clear();
    {
        ModalAnswerer answerer(PickFolder(Q(moved), &title, {QMessageBox::No}, &texts));
        QTest::keyClick(List(), Qt::Key_M, Qt::ControlModifier);
    }
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(test::ReadAll(moved + "/a.mp4") == aBytes);
    EXPECT_TRUE(Exists(moved + "/b.mp4"));
    EXPECT_FALSE(Exists(aPath));
    EXPECT_EQ(Names(), (QStringList{"c.mp4", "d.mp4"}));
    EXPECT_EQ(Heading(), "File (1/2)");
    EXPECT_EQ(a.outputPath, aPath);
    EXPECT_EQ(b.outputPath, dir.File("out/b.mp4"));

    // The next visit lists every item again, as the items now are.
    page->OnSetActive();
    EXPECT_EQ(Names(), (QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));
    EXPECT_EQ(Heading(), "File (3/4)");
}

TEST_F(Step4, PropertiesShowTheFirstSelectedOutput)
{
    AddConverted("a.mp4");
    AddConverted("second file.mp4");
    Show();
    Select({1, 0});
    QString title;
    QString name;
    QString folder;
    int rows = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* sheet = qobject_cast<COutputSheet*>(modal);
        if (sheet == nullptr)
            return false;
        title = sheet->windowTitle();
        name = sheet->Page()->NameEdit()->text();
        folder = sheet->Page()->FolderEdit()->text();
        rows = sheet->Page()->InformationList()->topLevelItemCount();
        sheet->reject();
        return true;
    });
    page->PropertiesAction()->trigger();
    EXPECT_EQ(title, "a.mp4");
    EXPECT_EQ(name, "a.mp4");
    EXPECT_EQ(folder, Q(dir.File("out")));
    EXPECT_EQ(rows, 14);  // four general rows and five for each of two streams
}

TEST_F(Step4, SaveAsPlaylistAddsTheChosenFiltersExtensionAndWritesOnlyPlaylists)
{
    AddConverted("a.mp4");
    AddFailed("b.mp4");
    AddConverted("c.mp4");
    sheet.SetActivePage(0);
    page->SortBy(CConvertStep4::kFileColumn);
    page->SortBy(CConvertStep4::kFileColumn);  // descending: c, b, a
    const std::vector<std::string> inListOrder = {items[2]->outputPath, items[1]->outputPath,
                                                  items[0]->outputPath};
    struct Case {
        QString typed;
        int filter;
        std::string written;  // empty: nothing is written
    };
    const std::vector<Case> cases = {
        {"list", 1, "list.pls"},
        {"list", 0, "list.m3u"},
        {"other.PLS", 0, "other.PLS"},
        {"list.txt", 1, ""},
    };
    for (const Case& c : cases) {
        test::TempDir target;
        QStringList filters;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return false;
            filters = dialog->nameFilters();
            dialog->setDirectory(Q(target.Path()));
            dialog->selectNameFilter(filters.value(c.filter));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
        page->SavePlaylistAction()->trigger();
        EXPECT_EQ(filters,
                  (QStringList{"M3U Playlist Files (*.m3u)", "PLS Playlist Files (*.pls)"}));
        const QStringList written = QDir(Q(target.Path())).entryList(QDir::Files | QDir::Hidden);
        if (c.written.empty()) {
            EXPECT_TRUE(written.isEmpty()) << c.typed.toStdString();
            continue;
        }
        EXPECT_EQ(written, QStringList{Q(c.written)}) << c.typed.toStdString();
        std::unique_ptr<CPlaylist> playlist = CreatePlaylistForPath(target.File(c.written));
        ASSERT_NE(playlist, nullptr);
        ASSERT_TRUE(playlist->Load(target.File(c.written)));
        EXPECT_EQ(playlist->Entries(), inListOrder) << c.typed.toStdString();
    }

    // The dialog asked about "kept", not about "kept.pls": that is asked before replacing it.
    test::TempDir target;
    const std::string kept = target.Write("kept.pls", "[other]\r\n");
    QStringList texts;
    auto boxes = AnswerBoxes({QMessageBox::No}, &texts);
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr)
            return boxes(modal);
        dialog->setDirectory(Q(target.Path()));
        dialog->selectNameFilter(dialog->nameFilters().value(1));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("kept");
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    page->SavePlaylistAction()->trigger();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("\"kept.pls\" already exists")) << texts[0].toStdString();
    EXPECT_EQ(test::ReadAll(kept), "[other]\r\n");
}

TEST_F(Step4, HeadingClicksSortByOutputNameOrFolder)
{
    AddConverted("b.mp4");
    AddConverted("C.mp4");
    AddFailed("a.mp4");
    sheet.SetActivePage(0);
    QHeaderView* header = List()->header();
    header->sectionClicked(CConvertStep4::kFileColumn);
    EXPECT_EQ(Names(), (QStringList{"a.mp4", "b.mp4", "C.mp4"}));
    header->sectionClicked(CConvertStep4::kFileColumn);
    EXPECT_EQ(Names(), (QStringList{"C.mp4", "b.mp4", "a.mp4"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Lengths compare equal: the rows stay, the arrow moves with the direction kept.
    header->sectionClicked(CConvertStep4::kLengthColumn);
    EXPECT_EQ(Names(), (QStringList{"C.mp4", "b.mp4", "a.mp4"}));
    EXPECT_EQ(header->sortIndicatorSection(), CConvertStep4::kLengthColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// The player plays the selected row's converted file (a double click) or its input; the
// playing row shows playing or paused in place of its state, and a file being deleted is let
// go first.
TEST_F(Step4, PlaysTheConvertedFileAndLetsADeletedOneGo)
{
    // Ten hours long: no machine plays it to its end while the test acts on the playback.
    const std::string clip = test::LongConversionClip();
    ConversionItem& item = AddConverted("long.mp4");
    item.outputPath = dir.Write("out/long.mp4", test::ReadAll(clip));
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
    Show();
    EXPECT_FALSE(page->PlayAction()->isEnabled());

    const QRect rowRect = List()->visualItemRect(List()->topLevelItem(0));
    const QPoint row(rowRect.left() + 40, rowRect.center().y());
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(page->PlayAction()->isEnabled());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(QTest::qWaitFor(shownPlaying, 30000));
    EXPECT_EQ(player->CurrentPlayType(), CPlayerWnd::kPlayOutput);
    EXPECT_EQ(player->Options().file, item.outputPath);
    EXPECT_EQ(page->RowPicture(0), UiResources::Picture::Playing);
    player->PauseAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(shownPaused, 30000));
    EXPECT_EQ(page->RowPicture(0), UiResources::Picture::Paused);
    player->StopAction()->trigger();
    EXPECT_EQ(page->RowPicture(0), UiResources::Picture::Converted);

    page->PlayInputAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(shownPlaying, 30000));
    EXPECT_EQ(player->Options().file, item.inputPath);
    page->PlayAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shownPlaying() && player->Options().file == item.outputPath; }, 30000));

    QStringList texts;
    {
        ModalAnswerer answerer(AnswerBoxes({QMessageBox::Yes}, &texts));
        page->Delete(true);
    }
    EXPECT_EQ(player->Item(), nullptr);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_FALSE(Exists(item.outputPath));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace pellumar
