#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/app/AppSettings.h"
#include "support/TempDir.h"
#include "widgets/shell/CFileDialogEx.h"
#include "widgets/shell/CFolderPicker.h"
#include "widgets/shell/DialogPlaces.h"

namespace pellumar {
namespace {

// One QApplication for the whole executable, gone before static destruction.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "CFileChoosersTest";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Hands the first file dialog that becomes modal to `drive` (once), which must close it.
class FileDialogDriver {
public:
    explicit FileDialogDriver(std::function<void(QFileDialog*)> drive) : m_drive(std::move(drive))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || m_driven)
                return;
            m_driven = true;
            m_drive(dialog);
        });
        m_timer.start(10);
    }

private:
    std::function<void(QFileDialog*)> m_drive;
    bool m_driven = false;
    QTimer m_timer;
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Selects the existing `paths` in the dialog's list as a user's clicks would, once listed.
void SelectInList(QFileDialog* dialog, const QStringList& paths)
{
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    for (const QString& path : paths) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(path).isValid(); }, 10000));
        list->selectionModel()->select(model->index(path),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

const std::vector<std::string> kAwkwardNames = {
    "plain",
    "two  blanks and 'single' and \"double\" quotes",
    "\xC3\x9C"
    "bers\xC3\xA4tzung \xE9\x9F\xB3\xE6\xA5\xBD",
    "-dash $HOME #hash",
};

TEST(FolderPicker, ReturnsTheFolderChosenInTheDialog)
{
    const test::TempDir dir;
    for (const std::string& name : kAwkwardNames) {
        const QString folder = Q(dir.File(name));
        ASSERT_TRUE(QDir().mkpath(folder)) << name;
        CFolderPicker picker("Select output folder", nullptr, Q(dir.Path()));
        QString title;
        QString startFolder;
        bool dirsOnly = false;
        bool canCreate = false;
        FileDialogDriver driver([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            startFolder = dialog->directory().absolutePath();
            dirsOnly = dialog->fileMode() == QFileDialog::Directory &&
                       dialog->testOption(QFileDialog::ShowDirsOnly);
            canCreate = !dialog->testOption(QFileDialog::ReadOnly);
            dialog->setDirectory(folder);
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_TRUE(picker.Run()) << name;
        EXPECT_EQ(picker.Path(), folder) << name;
        EXPECT_EQ(title, "Select output folder");
        EXPECT_EQ(startFolder, Q(dir.Path()));
        EXPECT_TRUE(dirsOnly);
        EXPECT_TRUE(canCreate);
    }
}

TEST(FolderPicker, MissingInitialFolderOpensInItsNearestParent)
{
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Q(dir.File("kept"))));
    struct Case {
        QString initial;
        QString opened;
    };
    const std::vector<Case> cases = {
        {Q(dir.File("kept/gone/also gone")), Q(dir.File("kept"))},
        {Q(dir.File("kept")) + "/", Q(dir.File("kept"))},
        {"", QDir::homePath()},
    };
    for (const Case& c : cases) {
        CFolderPicker picker("Select Destination Folder", nullptr, c.initial);
        QString opened;
        FileDialogDriver driver([&](QFileDialog* dialog) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        });
        EXPECT_FALSE(picker.Run()) << c.initial.toStdString();
        EXPECT_EQ(opened, c.opened) << c.initial.toStdString();
        EXPECT_TRUE(picker.Path().isEmpty());
    }

    // Without a folder of its caller's (Copy To, Move To) it opens where the user was last, or
    // that folder's nearest existing parent; a folder of the caller's still wins.
    AppSettings settings;
    const DialogPlaces places(settings);
    for (const auto& [last, initial, expected] :
         {std::tuple{Q(dir.File("kept")), QString(), Q(dir.File("kept"))},
          std::tuple{Q(dir.File("kept/gone")), QString(), Q(dir.File("kept"))},
          std::tuple{Q(dir.File("kept")), Q(dir.Path()), Q(dir.Path())}}) {
        settings.lastFolder = last.toStdString();
        CFolderPicker picker("Select Destination Folder", nullptr, initial);
        QString opened;
        FileDialogDriver driver([&](QFileDialog* dialog) {
            opened = dialog->directory().absolutePath();
            dialog->reject();
        });
        EXPECT_FALSE(picker.Run());
        EXPECT_EQ(opened, expected) << last.toStdString();
    }
}

TEST(FileDialogEx, OpenReturnsTheSelectedFilesAndFilter)
{
    const test::TempDir dir;
    QStringList files;
    for (const std::string& name : kAwkwardNames)
        files.push_back(Q(dir.Write(name + ".mp4", "x")));
    const QStringList filters = {"Video files (*.mp4 *.avi)", "Audio files (*.mp3)",
                                 "All files (*)"};

    CFileDialogEx open(CFileDialogEx::Mode::Open, nullptr);
    open.SetTitle("Add Files");
    open.SetInitialFolder(Q(dir.Path()));
    open.SetNameFilters(filters);
    open.SetSelectedFilterIndex(1);
    open.SetMultipleSelection(true);
    QString shownFilter;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    FileDialogDriver driver([&](QFileDialog* dialog) {
        shownFilter = dialog->selectedNameFilter();
        mode = dialog->fileMode();
        dialog->selectNameFilter(filters.at(2));
        SelectInList(dialog, files);
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(open.Run());
    EXPECT_EQ(shownFilter, filters.at(1));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    QStringList paths = open.Paths();
    paths.sort();
    files.sort();
    EXPECT_EQ(paths, files);
    EXPECT_EQ(open.SelectedFilterIndex(), 2);
}

TEST(FileDialogEx, OpenSingleStartsAtTheInitialFileAndCancelKeepsOutputs)
{
    const test::TempDir dir;
    const QString file = Q(dir.Write("sub folder/\xC3\xA9t\xC3\xA9 'clip'.avi", "x"));
    CFileDialogEx open(CFileDialogEx::Mode::Open, nullptr);
    open.SetFileName(file);
    open.SetNameFilters({"Media files (*.avi *.mp4)"});
    open.SetSelectedFilterIndex(7);  // out of range: the last one

    QString opened;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    FileDialogDriver first([&](QFileDialog* dialog) {
        opened = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        static_cast<QDialog*>(dialog)->accept();  // the initial name is selected
    });
    ASSERT_TRUE(open.Run());
    EXPECT_EQ(opened, QFileInfo(file).path());
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(open.Paths(), QStringList{file});
    EXPECT_EQ(open.SelectedFilterIndex(), 0);

    FileDialogDriver second([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(open.Run());
    EXPECT_EQ(open.Paths(), QStringList{file});
    EXPECT_EQ(open.SelectedFilterIndex(), 0);
}

TEST(FileDialogEx, SaveAddsTheDefaultExtensionToANameWithoutOne)
{
    const test::TempDir dir;
    struct Case {
        std::string extension;
        std::string typed;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"mp4", "my clip \xC3\xBC", "my clip \xC3\xBC.mp4"},
        // Double quotes cannot be typed: the name field reads "a" "b" as two names.
        {".mkv", "it's  two blanks", "it's  two blanks.mkv"},
        {"mp4", "take.two", "take.two"},
        {"mp4", "already.mp4", "already.mp4"},
        {"", "bare", "bare"},
    };
    for (const Case& c : cases) {
        CFileDialogEx save(CFileDialogEx::Mode::Save, nullptr);
        save.SetInitialFolder(Q(dir.Path()));
        save.SetDefaultExtension(Q(c.extension));
        save.SetFileName("playlist");
        QString shownName;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        FileDialogDriver driver([&](QFileDialog* dialog) {
            mode = dialog->acceptMode();
            shownName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            // Typed into the name field, as a user does (selectFile leaves a focused field be).
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(Q(c.typed));
            else
                dialog->selectFile(Q(c.typed));
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_TRUE(save.Run()) << c.typed;
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_TRUE(shownName.startsWith("playlist")) << shownName.toStdString();
        EXPECT_EQ(save.Paths(), QStringList{Q(dir.File(c.saved))}) << c.typed;
    }
}

// Without a folder of the caller's own, the open and save dialogs start where the user was last:
// the settings' last folder, else the most recent output folder, else home; a folder that has
// gone gives its nearest existing parent. OK makes the chosen file's folder the last folder.
TEST(FileDialogEx, StartsWhereTheUserWasLastAndRemembersTheChoice)
{
    const test::TempDir dir;
    const QString kept = Q(dir.File("kept 'place' \xC3\xA9"));
    const QString output = Q(dir.File("output"));
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QDir().mkpath(output));
    struct Case {
        std::string name;
        QString lastFolder;
        QString recentFolder;
        QString opened;
    };
    const std::vector<Case> cases = {
        {"last folder", kept, output, kept},
        {"last folder gone", kept + "/gone/also gone", output, kept},
        {"no last folder", "", output, output},
        {"nothing kept", "", "", QDir::homePath()},
        {"relative", "relative/folder", "", QDir::homePath()},
    };
    for (const Case& c : cases) {
        for (const CFileDialogEx::Mode mode :
             {CFileDialogEx::Mode::Open, CFileDialogEx::Mode::Save}) {
            AppSettings settings;
            settings.lastFolder = c.lastFolder.toStdString();
            settings.AddRecentFolder(c.recentFolder.toStdString());
            const DialogPlaces places(settings);
            CFileDialogEx dialog(mode, nullptr);
            QString opened;
            FileDialogDriver driver([&](QFileDialog* shown) {
                opened = shown->directory().absolutePath();
                shown->reject();
            });
            EXPECT_FALSE(dialog.Run()) << c.name;
            EXPECT_EQ(opened, c.opened) << c.name;
            EXPECT_EQ(settings.lastFolder, c.lastFolder.toStdString()) << c.name;
        }
    }

    // A folder or path the caller names is kept; a path whose folder has gone falls back to
    // the initial folder, then to the last folder.
    AppSettings settings;
    settings.lastFolder = kept.toStdString();
    const DialogPlaces places(settings);
    struct Own {
        QString initialFolder;
        QString fileName;
        QString opened;
    };
    const QString file = Q(dir.Write("output/track.wav", "x"));
    const std::vector<Own> own = {
        {output, "", output},
        {output + "/gone", "", output},
        {"", file, output},
        {"", Q(dir.File("gone/track.wav")), kept},
        {output, Q(dir.File("gone/track.wav")), output},
        {"", "Name Presets.xml", kept},
    };
    for (const Own& o : own) {
        CFileDialogEx dialog(CFileDialogEx::Mode::Open, nullptr);
        dialog.SetInitialFolder(o.initialFolder);
        dialog.SetFileName(o.fileName);
        EXPECT_EQ(dialog.StartFolder(), o.opened) << o.fileName.toStdString();
    }

    // OK: the chosen file's folder is where the next dialog starts.
    CFileDialogEx open(CFileDialogEx::Mode::Open, nullptr);
    FileDialogDriver choose([&](QFileDialog* shown) {
        shown->setDirectory(output);
        SelectInList(shown, {file});
        static_cast<QDialog*>(shown)->accept();
    });
    ASSERT_TRUE(open.Run());
    EXPECT_EQ(open.Paths(), QStringList{file});
    EXPECT_EQ(Q(settings.lastFolder), output);
    EXPECT_EQ(CFileDialogEx(CFileDialogEx::Mode::Save, nullptr).StartFolder(), output);
}

// The latest DialogPlaces lends its settings; when it goes, the one before it is used again,
// whichever order they go in; with none the dialogs start at home and remember nothing.
TEST(DialogPlaces, TheLatestLenderWinsUntilItGoes)
{
    AppSettings first;
    first.lastFolder = "/first";
    AppSettings second;
    second.lastFolder = "/second";
    EXPECT_TRUE(DialogPlaces::LastPlace().isEmpty());
    DialogPlaces::Remember("/nowhere");
    {
        auto outer = std::make_unique<DialogPlaces>(first);
        EXPECT_EQ(DialogPlaces::LastPlace(), "/first");
        auto inner = std::make_unique<DialogPlaces>(second);
        EXPECT_EQ(DialogPlaces::LastPlace(), "/second");
        DialogPlaces::Remember("/chosen");
        EXPECT_EQ(second.lastFolder, "/chosen");
        EXPECT_EQ(first.lastFolder, "/first");
        DialogPlaces::Remember("");
        EXPECT_EQ(second.lastFolder, "/chosen");
        outer.reset();
        EXPECT_EQ(DialogPlaces::LastPlace(), "/chosen");
        inner.reset();
    }
    EXPECT_TRUE(DialogPlaces::LastPlace().isEmpty());
}

}  // namespace
}  // namespace pellumar
