#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "widgets/shell/CFolderDialog.h"

namespace pellumar {
namespace {

using test::ModalAnswerer;

// One QApplication for the whole executable, gone before static destruction.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "CFolderDialogTest";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Types `name` into the first input dialog and accepts it; keeps the text of every message box
// in `messages` and closes it.
std::function<bool(QWidget*)> TypeName(const QString& name, QStringList* messages)
{
    return [name, messages](QWidget* modal) {
        if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            input->setTextValue(name);
            input->accept();
            return true;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages->push_back(box->text());
            box->accept();
            return true;
        }
        return false;
    };
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Folder names a shell, a URL or a byte-oriented path handling would mangle.
const std::vector<std::string> kAwkwardNames = {
    "plain",
    "two  blanks and 'single' and \"double\" quotes",
    "\xC3\x9C"
    "bers\xC3\xA4tzung \xE9\x9F\xB3\xE6\xA5\xBD",
    "nested/deeper level/-dash $HOME #",
};

bool WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

QPushButton* OkButton(CFolderDialog& dialog)
{
    return dialog.Buttons()->button(QDialogButtonBox::Ok);
}

// Follows the dialog's model as it lists one folder. The model reads a folder on its own
// thread and hands over the entries, and then directoryLoaded, through the GUI thread's event
// queue; rows it adds are sorted in later (a timer, then a queued call, then layoutChanged),
// and the dialog answers each of those steps at once or with a call it queues (a zero-time
// single shot is a queued call too). Done() holds once the folder is loaded, every row added
// under it since has been sorted in, and a call queued after the last of those steps has run,
// so that whatever the dialog queued in answer has run before it. Make it before the listing
// can arrive (before the event loop runs once the listing has been asked for), so that no step
// is missed.
class Listing {
public:
    Listing(QFileSystemModel* model, const QString& folder) : m_folder(QDir::cleanPath(folder))
    {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &m_context,
                         [this](const QString& path) {
                             if (QDir::cleanPath(path) == m_folder)
                                 m_loaded = true;
                             Step();
                         });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this, model](const QModelIndex& parent) {
                             if (model->filePath(parent) == m_folder)
                                 m_unsorted = true;
                             Step();
                         });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context, [this] {
            m_unsorted = false;
            Step();
        });
    }

    bool Done() const { return m_done; }

private:
    void Step()
    {
        m_done = false;
        const int step = ++m_steps;
        if (m_loaded && !m_unsorted)
            QMetaObject::invokeMethod(
                &m_context, [this, step] { m_done = step == m_steps; }, Qt::QueuedConnection);
    }

    QObject m_context;
    QString m_folder;
    bool m_loaded = false;
    bool m_unsorted = false;
    bool m_done = false;
    int m_steps = 0;
};

// The names of the tree's children of `folder`, opened in the tree, once the model has listed
// all of it: a listing can arrive in several pieces. The folder must not have been listed yet.
QStringList ListedChildren(CFolderDialog& dialog, const QString& folder)
{
    QFileSystemModel* model = dialog.Model();
    const Listing listing(model, folder);
    dialog.Tree()->expand(model->index(folder));
    EXPECT_TRUE(WaitFor([&] { return listing.Done(); })) << folder.toStdString();
    const QModelIndex parent = model->index(folder);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names.push_back(model->fileName(model->index(row, 0, parent)));
    names.sort();
    return names;
}

TEST(FolderDialog, SelectsAndRevealsTheInitialFolderOnceLoaded)
{
    const test::TempDir dir;
    for (const std::string& name : kAwkwardNames) {
        const QString folder = Q(dir.File(name));
        ASSERT_TRUE(QDir().mkpath(folder)) << name;
        // The parent's listing brings at least one row the model has to sort in.
        ASSERT_TRUE(QDir().mkpath(folder + " sibling")) << name;
        // A trailing "/" and a "." step name the same folder.
        for (const QString& given : {folder, folder + "/", folder + "/."}) {
            CFolderDialog dialog;
            dialog.SetInitialFolder(given);
            const Listing parentListing(dialog.Model(), QFileInfo(folder).path());
            dialog.show();
            ASSERT_TRUE(WaitFor([&] { return dialog.SelectedPath() == folder; }))
                << name << " got " << dialog.SelectedPath().toStdString();
            // The parent's listing is sorted in some time after it is loaded.
            ASSERT_TRUE(WaitFor([&] { return parentListing.Done(); })) << name;
            EXPECT_EQ(dialog.SelectedPath(), folder) << name;
            const QModelIndex shownParent = dialog.Tree()->currentIndex().parent();
            EXPECT_EQ(dialog.Model()->filePath(shownParent), QFileInfo(folder).path()) << name;
            EXPECT_TRUE(dialog.Tree()->isExpanded(shownParent)) << name;
            EXPECT_EQ(dialog.Model()->filePath(dialog.Tree()->currentIndex()), folder) << name;
            EXPECT_TRUE(OkButton(dialog)->isEnabled()) << name;
        }
    }
}

TEST(FolderDialog, ListsVisibleFoldersOnly)
{
    const test::TempDir dir;
    for (const char* folder : {"b folder", "a folder", ".hidden", "a folder/inner"})
        ASSERT_TRUE(QDir().mkpath(Q(dir.File(folder))));
    dir.Write("clip.mp4", "x");
    dir.Write(".hidden-file", "x");

    CFolderDialog dialog;
    dialog.show();
    EXPECT_EQ(ListedChildren(dialog, Q(dir.Path())), (QStringList{"a folder", "b folder"}));
}

TEST(FolderDialog, WithoutAnExistingInitialFolderNothingIsSelectedAndOkDoesNothing)
{
    const test::TempDir dir;
    const std::string file = dir.Write("a file.txt", "x");
    for (const QString& given : {QString(), Q(dir.File("missing folder")), Q(file)}) {
        CFolderDialog dialog;
        dialog.SetInitialFolder(given);
        // The folder a selection would fall back to, listed as when the user opens it: the
        // existing folder on the way to the path given, or home (else the root), which the
        // dialog opens itself. Once its listing is sorted in and the dialog has answered, any
        // selection the dialog would make has been made.
        QString onTheWay = Q(dir.Path());
        if (given.isEmpty())
            onTheWay = QFileInfo(QDir::homePath()).isDir() ? QDir::homePath() : "/";
        const Listing listing(dialog.Model(), onTheWay);
        dialog.show();
        dialog.Tree()->expand(dialog.Model()->index(onTheWay));
        ASSERT_TRUE(WaitFor([&] { return listing.Done(); })) << given.toStdString();
        EXPECT_TRUE(dialog.SelectedPath().isEmpty()) << given.toStdString();
        EXPECT_FALSE(OkButton(dialog)->isEnabled()) << given.toStdString();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << given.toStdString();
        EXPECT_TRUE(dialog.Folder().isEmpty()) << given.toStdString();

        // Picking a folder enables OK; clearing the selection disables it again.
        const QModelIndex node = dialog.Model()->index(Q(dir.Path()));
        dialog.Tree()->setCurrentIndex(node);
        EXPECT_TRUE(OkButton(dialog)->isEnabled());
        dialog.Tree()->clearSelection();
        EXPECT_FALSE(OkButton(dialog)->isEnabled());
    }
}

TEST(FolderDialog, FilterBoxShowsTheHistoryUpToTheFirstEmptyPiece)
{
    struct Case {
        QString history;
        QStringList items;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"*.mp4|*.avi;*.mkv|clip ?.*", {"*.mp4", "*.avi;*.mkv", "clip ?.*"}, "*.mp4"},
        {"*.ogg||*.wav", {"*.ogg"}, "*.ogg"},
        {"\xC3\xBC*.mp3|",
         {QString::fromUtf8("\xC3\xBC*.mp3")},
         QString::fromUtf8("\xC3\xBC*.mp3")},
        {"", {}, "*"},
        {"|*.wav", {}, "*"},
    };
    for (const Case& c : cases) {
        CFolderDialog dialog;
        dialog.SetFilterHistory(c.history);
        QStringList items;
        for (int i = 0; i < dialog.FilterBox()->count(); ++i)
            items.push_back(dialog.FilterBox()->itemText(i));
        EXPECT_EQ(items, c.items) << c.history.toStdString();
        EXPECT_EQ(dialog.FilterBox()->currentText(), c.shown) << c.history.toStdString();
    }
}

TEST(FolderDialog, OkReturnsTheFolderFilterAndCheckBox)
{
    const test::TempDir dir;
    const QString folder = Q(dir.File("out 'put' \xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        bool includeIn;
        bool toggle;
        QString typed;
        QString filter;
    };
    const std::vector<Case> cases = {
        {false, true, "", "*"},
        {true, false, "   ", "*"},
        {true, true, "*.mp3", "*.mp3"},
        {false, false, "*.avi;*.mkv", "*.avi;*.mkv"},
    };
    for (const Case& c : cases) {
        CFolderDialog dialog;
        dialog.SetFilterHistory("*.wav|*.ogg");
        dialog.SetIncludeSubfolders(c.includeIn);
        dialog.SetInitialFolder(folder);
        dialog.show();
        EXPECT_EQ(dialog.SubfoldersBox()->isChecked(), c.includeIn);
        ASSERT_TRUE(WaitFor([&] { return OkButton(dialog)->isEnabled(); }));
        if (c.toggle)
            QTest::mouseClick(dialog.SubfoldersBox(), Qt::LeftButton, {},
                              QPoint(8, dialog.SubfoldersBox()->height() / 2));
        dialog.FilterBox()->setEditText(c.typed);
        QTest::mouseClick(OkButton(dialog), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Folder(), folder);
        EXPECT_EQ(dialog.Filter(), c.filter) << c.typed.toStdString();
        EXPECT_EQ(dialog.IncludeSubfolders(), c.includeIn != c.toggle);
    }
}

TEST(FolderDialog, CancelChangesNothing)
{
    const test::TempDir dir;
    CFolderDialog dialog;
    dialog.SetIncludeSubfolders(true);
    dialog.SetInitialFolder(Q(dir.Path()));
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return OkButton(dialog)->isEnabled(); }));
    QTest::mouseClick(dialog.SubfoldersBox(), Qt::LeftButton, {},
                      QPoint(8, dialog.SubfoldersBox()->height() / 2));
    dialog.FilterBox()->setEditText("*.mp3");
    QTest::mouseClick(dialog.Buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.Folder().isEmpty());
    EXPECT_TRUE(dialog.Filter().isEmpty());
    EXPECT_TRUE(dialog.IncludeSubfolders());
}

TEST(FolderDialog, WindowTitleFlagsAndLayout)
{
    CFolderDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Select a Folder");
    dialog.SetCaption("Add Files from a Folder");
    EXPECT_EQ(dialog.windowTitle(), "Add Files from a Folder");
    dialog.SetCaption("");
    EXPECT_EQ(dialog.windowTitle(), "Select a Folder");
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 280));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.PromptLabel()->isVisibleTo(&dialog));
    dialog.SetPrompt("Choose the folder to scan:");
    EXPECT_TRUE(dialog.PromptLabel()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.PromptLabel()->text(), "Choose the folder to scan:");

    // A shown dialog gets its resize event inside resize(), and its layout places the children
    // there and then: no event has to be waited for before reading their geometry.
    dialog.show();
    dialog.resize(320, 280);
    const QRect smallTree = dialog.Tree()->geometry();
    const int smallBottomGap = dialog.height() - dialog.SubfoldersBox()->geometry().bottom();
    const int smallPromptWidth = dialog.PromptLabel()->width();
    dialog.resize(620, 580);
    EXPECT_EQ(dialog.Tree()->width() - smallTree.width(), 300);
    EXPECT_EQ(dialog.Tree()->height() - smallTree.height(), 300);
    EXPECT_EQ(dialog.PromptLabel()->width() - smallPromptWidth, 300);
    EXPECT_EQ(dialog.height() - dialog.SubfoldersBox()->geometry().bottom(), smallBottomGap);
    EXPECT_EQ(dialog.Tree()->x(), 9);
    const QPushButton* ok = OkButton(dialog);
    EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).x(), dialog.width() / 2);
}

TEST(FolderDialog, NewFolderCreatesAndSelectsOrRefuses)
{
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Q(dir.File("taken"))));
    dir.Write("a file", "x");
    struct Case {
        std::string name;
        bool created;
    };
    const std::vector<Case> cases = {
        {"New 'folder' \"q\" \xC3\xBC\xE9\x9F\xB3", true},
        {" leading blank", true},
        {".dotted", true},
        {"taken", false},
        {"a file", false},
        {"a/b", false},
        {"", false},
        {"..", false},
    };
    for (const Case& c : cases) {
        CFolderDialog dialog;
        dialog.SetInitialFolder(Q(dir.Path()));
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return OkButton(dialog)->isEnabled(); }));
        const QModelIndex node = dialog.Model()->index(Q(dir.Path()));
        QStringList messages;
        ModalAnswerer answerer(TypeName(Q(c.name), &messages));
        EXPECT_EQ(dialog.NewFolder(node), c.created) << c.name;
        const QString path = Q(dir.File(c.name));
        if (c.created) {
            EXPECT_TRUE(QFileInfo(path).isDir()) << c.name;
            EXPECT_EQ(dialog.SelectedPath(), path) << c.name;
            EXPECT_TRUE(messages.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(messages.size(), 1) << c.name;
            EXPECT_EQ(dialog.SelectedPath(), Q(dir.Path())) << c.name;
            EXPECT_FALSE(QFileInfo::exists(Q(dir.File("a")))) << c.name;
        }
    }
}

TEST(FolderDialog, NodeMenuOffersTheTwoFolderActions)
{
    const test::TempDir dir;
    CFolderDialog dialog;
    dialog.SetInitialFolder(Q(dir.Path()));
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return OkButton(dialog)->isEnabled(); }));
    const QModelIndex node = dialog.Model()->index(Q(dir.Path()));
    std::unique_ptr<QMenu> menu(dialog.CreateNodeMenu(node, &dialog));
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->text());
    EXPECT_EQ(texts, (QStringList{"Open in File Manager", "New Folder..."}));

    // Cancelling the name prompt creates nothing.
    ModalAnswerer cancel([](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        if (input != nullptr)
            input->reject();
        return input != nullptr;
    });
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(QDir(Q(dir.Path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FolderDialog, NodeMenuNewFolderCreatesInsideThatNode)
{
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Q(dir.File("parent folder"))));
    CFolderDialog dialog;
    dialog.SetInitialFolder(Q(dir.Path()));
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return OkButton(dialog)->isEnabled(); }));
    const QModelIndex node = dialog.Model()->index(Q(dir.File("parent folder")));
    std::unique_ptr<QMenu> menu(dialog.CreateNodeMenu(node, &dialog));
    QStringList messages;
    ModalAnswerer answerer(TypeName("child", &messages));
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(QFileInfo(Q(dir.File("parent folder/child"))).isDir());
    EXPECT_EQ(dialog.SelectedPath(), Q(dir.File("parent folder/child")));
    EXPECT_TRUE(messages.isEmpty());
}

// Whether the tree's selected node is `folder` and its row lies wholly within the height of
// the tree's view (a deep folder's name may reach past the view's right edge, as it would for
// a user).
bool ShownSelected(CFolderDialog& dialog, const QString& folder)
{
    QTreeView* tree = dialog.Tree();
    if (dialog.SelectedPath() != folder)
        return false;
    const QRect place = tree->visualRect(tree->currentIndex());
    const QRect view = tree->viewport()->rect();
    return place.isValid() && place.top() >= view.top() && place.bottom() <= view.bottom() &&
           place.left() < view.right();
}

// Run as the Add Folder command runs it (exec()): the start folder, deep below a folder with
// many siblings, is selected and scrolled into view and its path is in the path field. A path
// typed into the field selects its folder and is what OK returns; a path that names no folder
// is refused with a message naming it, and the dialog stays open.
TEST(FolderDialog, UnderExecTheStartFolderIsShownAndTheTypedPathIsChosen)
{
    const test::TempDir dir;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(QDir().mkpath(Q(dir.File("sibling " + std::to_string(100 + i)))));
    const QString start = Q(dir.File("sibling 150/inner/start 'here'"));
    // Typed key by key, which QTest offers for ASCII only.
    const QString typed = Q(dir.File("sibling 105/typed 'one'"));
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QDir().mkpath(typed));
    const std::string file = dir.Write("sibling 101/a file", "x");

    CFolderDialog dialog;
    // The siblings are sorted in some time after they are listed, which moves the rows.
    const Listing siblings(dialog.Model(), Q(dir.Path()));
    dialog.SetCaption("Add Folder");
    dialog.SetPrompt("Select a folder to convert");
    dialog.SetInitialFolder(start);
    dialog.resize(420, 360);

    enum class Stage { Start, Typed, Refused, Done };
    Stage stage = Stage::Start;
    QString fieldAtStart;
    QString selectedWhenTyped;
    QStringList messages;
    const QStringList wrong = {Q(dir.File("no such folder")), Q(file), "relative/path"};
    // The refusals' message boxes are answered by an answerer of their own: its timer runs in
    // the box's own loop, while the dialog's answerer is still inside its OK click.
    ModalAnswerer boxes([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        messages << box->text();
        box->accept();
        return true;
    });
    ModalAnswerer answerer([&](QWidget* modal) {
        if (modal != &dialog)
            return false;
        // Polled from the dialog's loop until each stage's condition holds.
        switch (stage) {
            case Stage::Start:
                if (!siblings.Done() || !ShownSelected(dialog, start))
                    return false;
                fieldAtStart = dialog.PathField()->text();
                dialog.PathField()->selectAll();
                QTest::keyClicks(dialog.PathField(), typed);
                stage = Stage::Typed;
                return false;
            case Stage::Typed:
                if (!ShownSelected(dialog, typed))
                    return false;
                selectedWhenTyped = dialog.SelectedPath();
                stage = Stage::Refused;
                return false;
            case Stage::Refused:
                // Each click returns once its refusal's box has been answered.
                for (const QString& path : wrong) {
                    dialog.PathField()->setText(path);
                    OkButton(dialog)->click();
                }
                dialog.PathField()->setText(typed + "/");
                stage = Stage::Done;
                OkButton(dialog)->click();
                return true;
            case Stage::Done:
                return true;
        }
        return false;
    });
    // Only a guard against a hang: a stage that never comes ends the dialog.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
        ADD_FAILURE() << "stage " << static_cast<int>(stage) << " never came; the field shows "
                      << dialog.PathField()->text().toStdString() << ", the tree "
                      << dialog.SelectedPath().toStdString();
        dialog.reject();
    });
    guard.start(30000);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(fieldAtStart, start);
    EXPECT_EQ(selectedWhenTyped, typed);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QString("The folder \"%1\" does not exist.").arg(wrong[0]));
    EXPECT_EQ(messages[1], QString("\"%1\" is not a folder.").arg(Q(file)));
    EXPECT_TRUE(messages[2].contains("\"relative/path\" is not a full path"))
        << messages[2].toStdString();
    EXPECT_EQ(dialog.Folder(), typed);
}

// Clicking a node writes its path into the field; "~" in the field is the home folder.
TEST(FolderDialog, ThePathFieldFollowsTheTreeAndReadsTheHomeSign)
{
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Q(dir.File("one"))));
    CFolderDialog dialog;
    dialog.SetInitialFolder(Q(dir.Path()));
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.PathField()->text() == Q(dir.Path()); }));
    dialog.Tree()->expand(dialog.Model()->index(Q(dir.Path())));
    const QModelIndex one = dialog.Model()->index(Q(dir.File("one")));
    ASSERT_TRUE(WaitFor([&] { return dialog.Tree()->visualRect(one).isValid(); }));
    QTest::mouseClick(dialog.Tree()->viewport(), Qt::LeftButton, {},
                      dialog.Tree()->visualRect(one).center());
    EXPECT_EQ(dialog.PathField()->text(), Q(dir.File("one")));
    dialog.PathField()->clear();
    EXPECT_FALSE(OkButton(dialog)->isEnabled());
    dialog.PathField()->setText("~");
    EXPECT_TRUE(OkButton(dialog)->isEnabled());
    OkButton(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Folder(), QDir::homePath());
}

}  // namespace
}  // namespace pellumar
