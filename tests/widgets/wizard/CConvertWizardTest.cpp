// The whole window on real clips through the real engine: command-line files reach the input
// list, a batch goes from input to results, the main menu, the presets manager and the output
// page after it, "Keep this dialog on top" and a power-off that the system refuses.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "core/app/AppSettings.h"
#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetStore.h"
#include "core/catalog/PresetText.h"
#include "desktop/DesktopActions.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/OutputChoice.h"
#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/app/CAboutDialog.h"
#include "widgets/app/COptionsDialog.h"
#include "widgets/sheets/CInputPage2.h"
#include "widgets/sheets/CInputPage3.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/sheets/CPresetDialog.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/sheets/CPresetsSheet.h"
#include "widgets/sheets/CTimeEdit.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/ui/CLinkButton.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

using test::ModalAnswerer;

// Records what the wizard asks the desktop to do; never powers anything off.
class FakeActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// Catches the addresses the window opens instead of starting a mail program or a browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher()
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened.push_back(url.toString()); }
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool WaitUntilAdded(CConvertWizard& wizard)
{
    return QTest::qWaitFor([&] { return !wizard.InputPage()->Adding(); }, 60000);
}

// A folder with one clip and one clip in a subfolder, plus a text file.
struct Clips {
    test::TempDir dir;
    Clips()
    {
        QDir().mkpath(Q(dir.File("in/sub")));
        test::ClipSpec audio;
        audio.seconds = 1.0;
        audio.video = false;
        audio.audioCodec = "pcm_s16le";
        EXPECT_TRUE(test::MakeClip(dir.File("in/first tone.wav"), audio));
        EXPECT_TRUE(test::MakeClip(dir.File("in/sub/second tone.wav"), audio));
        dir.Write("in/notes.txt", "not media");
    }
};

class Wizard : public test::GuiTest {};

TEST_F(Wizard, CommandLineFilesAndFoldersReachTheInputList)
{
    const Clips clips;
    struct Case {
        std::vector<std::string> arguments;
        int rows;
    };
    const std::vector<Case> cases = {
        {{clips.dir.File("in")}, 1},
        {{clips.dir.File("in"), "-s"}, 2},
        {{"-S", clips.dir.File("in/notes.txt"), clips.dir.File("in/first tone.wav")}, 1},
        {{}, 0},
    };
    for (const Case& c : cases) {
        test::TestApp app(c.arguments);
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        ASSERT_TRUE(WaitUntilAdded(wizard));
        EXPECT_EQ(wizard.InputPage()->List()->topLevelItemCount(), c.rows);
        EXPECT_EQ(wizard.ActivePage(), wizard.InputPage());
        EXPECT_EQ(wizard.windowTitle(), "Korvane Drennick");
    }
}

TEST_F(Wizard, ConvertsABatchFromInputToResultsAndBack)
{
    const Clips clips;
    const test::TempDir out;
    test::TestApp app;
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    wizard.show();
    wizard.InputPage()->AddPaths({clips.dir.File("in")}, true);
    ASSERT_TRUE(WaitUntilAdded(wizard));
    ASSERT_EQ(wizard.InputPage()->List()->topLevelItemCount(), 2);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_EQ(wizard.NextButton()->text(), "&Next >");

    wizard.NextButton()->click();
    CConvertStep2* output = wizard.OutputPage();
    ASSERT_EQ(wizard.ActivePage(), output);
    EXPECT_EQ(wizard.NextButton()->text(), "&Convert");
    EXPECT_EQ(output->HeaderTitle(), "Output Settings");
    // The WAV format of the audio category, into a folder of our own.
    ASSERT_TRUE(test::ChooseOutput(output, "Audios", "WAV"));
    output->SameAsInputBox()->setChecked(false);
    output->FolderBox()->setEditText(Q(out.Path()));

    wizard.NextButton()->click();
    EXPECT_EQ(wizard.ActivePage(), wizard.ConversionPage());
    // The run converts with the catalogue's presets: no presets manager while it lasts.
    ASSERT_TRUE(wizard.ConversionPage()->Running());
    EXPECT_FALSE(wizard.PresetsAction()->isEnabled());
    EXPECT_FALSE(wizard.PresetsLink()->isEnabled());
    {
        bool opened = false;
        ModalAnswerer answerer([&](QWidget* modal) {
            if (auto* sheet = qobject_cast<CPresetsSheet*>(modal)) {
                opened = true;
                sheet->reject();
                return true;
            }
            return false;
        });
        wizard.Presets();
        EXPECT_FALSE(opened);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wizard.ActivePage() == wizard.ResultsPage(); }, 120000));
    EXPECT_TRUE(wizard.PresetsAction()->isEnabled());
    EXPECT_TRUE(wizard.PresetsLink()->isEnabled());
    EXPECT_EQ(wizard.windowTitle(), "Korvane Drennick");
    EXPECT_EQ(wizard.NextButton()->text(), "&Restart");
    QTreeWidget* results = wizard.ResultsPage()->List();
    ASSERT_EQ(results->topLevelItemCount(), 2);
    EXPECT_EQ(results->headerItem()->text(0), "File (2/2)");
    // The scanned subfolder is kept below the output folder.
    for (const char* name : {"first tone.wav", "sub/second tone.wav"}) {
        const test::ProbedFile probed = test::Probe(out.File(name));
        ASSERT_EQ(probed.streams.size(), 1u) << name;
        EXPECT_EQ(probed.streams[0].type, "audio") << name;
    }
    // The run's output folder joins the recent folders.
    EXPECT_EQ(app.App().Settings().recentFolders.Slot(0), out.Path());

    // Back skips the conversion page; Restart goes to the untouched input list.
    wizard.BackButton()->click();
    EXPECT_EQ(wizard.ActivePage(), output);
    wizard.SetActivePage(wizard.PageIndex(wizard.ResultsPage()));
    wizard.NextButton()->click();
    EXPECT_EQ(wizard.ActivePage(), wizard.InputPage());
    EXPECT_EQ(wizard.InputPage()->List()->topLevelItemCount(), 2);
}

// The window run as the program runs it, through exec(): the folder comes in through the Add
// Folder dialog with its subfolders, and the output page's box decides the output tree.
TEST_F(Wizard, KeepTheFolderStructureBoxDecidesWhereScannedFilesGo)
{
    // One name in several folders, with blanks, quotes and non-ASCII on the way.
    const test::TempDir clips;
    test::ClipSpec audio;
    audio.seconds = 0.5;
    audio.video = false;
    audio.audioCodec = "pcm_s16le";
    const std::vector<std::string> below = {"", "Ärtist 'one'/Album \"A\"/", "Band/Album \"A\"/"};
    for (const std::string& folder : below) {
        QDir().mkpath(Q(clips.File("Music/" + folder)));
        ASSERT_TRUE(test::MakeClip(clips.File("Music/" + folder + "01.wav"), audio));
    }
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "flat");
        const test::TempDir out;
        test::TestApp app;
        app.App().Settings().lastFolder = clips.File("Music");
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        CConvertStep2* output = wizard.OutputPage();

        // Each step waits for the window to be where a user would act next.
        enum Step { kAddFolder, kPickFolder, kChooseOutput, kClose, kDone };
        Step step = kAddFolder;
        bool enabledForOwnFolder = false;
        bool disabledForSameFolder = false;
        bool onByDefault = false;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            switch (step) {
                case kAddFolder:
                    if (modal != &wizard)
                        return;
                    step = kPickFolder;
                    QMetaObject::invokeMethod(wizard.InputPage()->AddFolderAction(),
                                              &QAction::trigger, Qt::QueuedConnection);
                    return;
                case kPickFolder: {
                    auto* dialog = qobject_cast<CFolderDialog*>(modal);
                    if (dialog == nullptr || dialog->SelectedPath() != Q(clips.File("Music")))
                        return;
                    step = kChooseOutput;
                    dialog->FilterBox()->setEditText("*");
                    dialog->SubfoldersBox()->setChecked(true);
                    dialog->accept();
                    return;
                }
                case kChooseOutput:
                    if (modal != &wizard || wizard.InputPage()->Adding() ||
                        wizard.InputPage()->List()->topLevelItemCount() != 3)
                        return;
                    step = kClose;
                    wizard.NextButton()->click();
                    if (!test::ChooseOutput(output, "Audios", "WAV")) {
                        ADD_FAILURE() << "no WAV format";
                        wizard.reject();
                        return;
                    }
                    output->SameAsInputBox()->setChecked(false);
                    output->FolderBox()->setEditText(Q(out.Path()));
                    // On by default, and only for an output folder of the user's choice.
                    onByDefault = output->KeepStructureBox()->isChecked();
                    enabledForOwnFolder = output->KeepStructureBox()->isEnabled();
                    output->SameAsInputBox()->setChecked(true);
                    disabledForSameFolder = !output->KeepStructureBox()->isEnabled();
                    output->SameAsInputBox()->setChecked(false);
                    output->KeepStructureBox()->setChecked(keep);
                    output->OverwriteBox()->setChecked(true);  // the flat outputs meet one another
                    wizard.NextButton()->click();
                    return;
                case kClose:
                    if (wizard.ActivePage() != wizard.ResultsPage())
                        return;
                    step = kDone;
                    wizard.CloseButton()->click();
                    return;
                case kDone:
                    return;
            }
        });
        driver.start(10);
        // A window that stops short of the results is ended as a stop signal ends it.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &wizard, &CConvertWizard::EndForStopSignal);
        deadline.start(120000);
        wizard.exec();
        driver.stop();
        ASSERT_EQ(step, kDone);
        EXPECT_TRUE(onByDefault);
        EXPECT_TRUE(enabledForOwnFolder);
        EXPECT_TRUE(disabledForSameFolder);

        QStringList made;
        QDirIterator entries(Q(out.Path()), QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            made.push_back(QDir(Q(out.Path())).relativeFilePath(entries.next()));
        made.sort();
        if (keep) {
            EXPECT_EQ(made,
                      QStringList({"01.wav", "Band", "Band/Album \"A\"", "Band/Album \"A\"/01.wav",
                                   "Ärtist 'one'", "Ärtist 'one'/Album \"A\"",
                                   "Ärtist 'one'/Album \"A\"/01.wav"}));
            for (const std::string& folder : below)
                EXPECT_EQ(test::Probe(out.File(folder + "01.wav")).streams.size(), 1u) << folder;
        } else {
            EXPECT_EQ(made, QStringList({"01.wav"}));
        }
        // The choice is remembered.
        EXPECT_EQ(app.App().Settings().keepFolderStructure, keep);
    }
}

// A file's range, crop, replacement audio and tags, set through its settings sheet, are in the
// file the run writes.
TEST_F(Wizard, SheetSettingsReachTheConvertedFile)
{
    const test::TempDir dir;
    QDir().mkpath(Q(dir.File("in")));
    QDir().mkpath(Q(dir.File("out")));
    test::ClipSpec picture;
    picture.seconds = 4.0;
    picture.audioStreams = 0;
    ASSERT_TRUE(test::MakeClip(dir.File("in/picture only.mp4"), picture));
    test::ClipSpec tone;
    tone.seconds = 4.0;
    tone.video = false;
    tone.audioCodec = "pcm_s16le";
    tone.sampleRate = 22050;
    ASSERT_TRUE(test::MakeClip(dir.File("in/tone.wav"), tone));

    test::TestApp app;
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    wizard.show();
    wizard.InputPage()->AddPaths({dir.File("in/picture only.mp4")}, false);
    ASSERT_TRUE(WaitUntilAdded(wizard));
    ASSERT_EQ(wizard.InputPage()->List()->topLevelItemCount(), 1);
    wizard.InputPage()->List()->topLevelItem(0)->setSelected(true);

    bool sheetShown = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* sheet = qobject_cast<CInputSheet*>(modal);
        if (sheet == nullptr)
            return false;
        sheetShown = true;
        const auto open = [sheet](CInputSheet::Page id) {
            sheet->Tabs()->setCurrentWidget(sheet->PageAt(id));
            return sheet->PageAt(id);
        };
        auto* clip = static_cast<CInputPage2*>(open(CInputSheet::kClipPage));
        clip->RangeBox()->setChecked(true);
        clip->StartEdit()->SetTime(1000);
        clip->EndEdit()->SetTime(3000);
        auto* video = static_cast<CInputPage3*>(open(CInputSheet::kVideoPage));
        video->CropBox()->setChecked(true);
        video->Field(CInputPage3::kLeft)->SetValue(10);
        video->Field(CInputPage3::kTop)->SetValue(20);
        video->Field(CInputPage3::kRight)->SetValue(30);
        video->Field(CInputPage3::kBottom)->SetValue(40);
        auto* audio = static_cast<CInputPage4*>(open(CInputSheet::kAudioPage));
        audio->ChooseFile(Q(dir.File("in/tone.wav")));
        EXPECT_TRUE(audio->ReplaceBox()->isChecked());
        auto* tags = static_cast<CInputPage5*>(open(CInputSheet::kMetadataPage));
        tags->WriteBox()->setChecked(true);
        tags->TitleEdit()->setText("Sheet title");
        tags->AuthorEdit()->setText("Sheet author");
        sheet->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    wizard.InputPage()->SettingsAction()->trigger();
    ASSERT_TRUE(sheetShown);

    wizard.NextButton()->click();
    CConvertStep2* output = wizard.OutputPage();
    ASSERT_TRUE(test::ChooseOutput(output, "Videos", "MP4", "H.264"));
    output->SameAsInputBox()->setChecked(false);
    output->FolderBox()->setEditText(Q(dir.File("out")));
    wizard.NextButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wizard.ActivePage() == wizard.ResultsPage(); }, 120000));

    const test::ProbedFile probed = test::Probe(dir.File("out/picture only.mp4"));
    ASSERT_TRUE(probed.ok);
    EXPECT_NEAR(probed.duration, 2.0, 0.25);
    const test::ProbedStream* picturePart = probed.First("video");
    ASSERT_NE(picturePart, nullptr);
    // The preset's size is "Auto": the cropped 280x180 picture at its own size and shape.
    EXPECT_EQ(picturePart->width, 280);
    EXPECT_EQ(picturePart->height, 180);
    std::string aspect;
    ASSERT_EQ(test::RunProgram("ffprobe",
                               {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=display_aspect_ratio", "-of", "csv=p=0",
                                dir.File("out/picture only.mp4")},
                               &aspect),
              0);
    EXPECT_EQ(aspect.substr(0, aspect.find_first_of("\r\n")), "14:9");
    EXPECT_EQ(probed.Count("audio"), 1);  // the input has none: it is the replacement's
    EXPECT_EQ(probed.tags.at("title"), "Sheet title");
    EXPECT_EQ(probed.tags.at("artist"), "Sheet author");
}

TEST_F(Wizard, MainMenuOpensSupportWebSiteAndAbout)
{
    test::TestApp app;
    app.App().Settings().supportAddress = "help@example.org";
    app.App().Settings().webAddress = "https://example.org/converter";
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    UrlCatcher urls;

    std::unique_ptr<QMenu> menu(wizard.CreateMainMenu(&wizard));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"&Options...", "Presets...", "-", "Support", "Web Site", "-",
                                  "&About..."}));
    EXPECT_EQ(wizard.OptionsLink()->text(), "Options");
    EXPECT_EQ(wizard.PresetsLink()->text(), "Presets");
    EXPECT_EQ(wizard.PresetsLink()->toolTip(), "Custom Presets");

    wizard.SupportAction()->trigger();
    wizard.WebSiteAction()->trigger();
    wizard.SupportLink()->click();
    EXPECT_EQ(urls.opened, (QStringList{"mailto:help@example.org?subject=About Drennick",
                                        "https://example.org/converter",
                                        "mailto:help@example.org?subject=About Drennick"}));

    QString aboutTitle;
    ModalAnswerer answerer([&](QWidget* modal) {
        aboutTitle = modal->windowTitle();
        static_cast<QDialog*>(modal)->accept();
        return true;
    });
    wizard.AboutAction()->trigger();
    EXPECT_EQ(aboutTitle, "About Korvane Drennick");

    // A right click on the window, and Shift+F10 from the keyboard, open the same menu.
    wizard.show();
    QStringList shown;
    QTimer::singleShot(50, [&] {
        if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : open->actions())
                shown.push_back(action->text());
            open->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            wizard.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&wizard, &click);
    EXPECT_TRUE(shown.contains("Web Site"));
}

TEST_F(Wizard, OptionsLinkAndMenuRunTheOptionsDialog)
{
    test::TestApp app;
    app.App().Settings().defaultFilter = "*.avi";
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    // The link sets a new filter with OK; the menu item opens the dialog showing it.
    QStringList shown;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<COptionsDialog*>(modal);
        if (dialog == nullptr)
            return false;
        shown.push_back(dialog->FilterEdit()->text());
        dialog->FilterEdit()->setText("*.mkv");
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    wizard.OptionsLink()->click();
    wizard.OptionsAction()->trigger();
    EXPECT_EQ(shown, (QStringList{"*.avi", "*.mkv"}));
    EXPECT_EQ(app.App().Settings().defaultFilter, "*.mkv");
}

// Puts the output page on `format` of the category `tab` and on the preset at `position`.
void ChooseOnOutputPage(CConvertStep2& output, const QString& tab, const QString& format,
                        int position)
{
    for (int index = 0; index < output.Tabs()->count(); ++index) {
        if (output.Tabs()->tabText(index) == tab)
            output.Tabs()->setCurrentIndex(index);
    }
    output.FormatList()->setCurrentIndex(
        output.FormatList()->findText(format + "\t", Qt::MatchStartsWith));
    output.PresetList()->setCurrentIndex(position);
}

std::string Name(const Preset* preset)
{
    return preset == nullptr ? std::string("(none)") : preset->settings().name.str();
}

void Rename(Preset& preset, const std::string& name)
{
    PresetSettings settings = preset.settings();
    settings.name = name;
    preset.InitFromSettings(settings);
}

// Runs the presets manager from the menu or the link; once it is up, `steps` run on it from the
// event loop and end it. A question gets Yes.
void RunPresetsManager(CConvertWizard& wizard, bool fromLink,
                       const std::function<void(CPresetsSheet&)>& steps)
{
    bool opened = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Yes)->click();
            return true;
        }
        auto* sheet = qobject_cast<CPresetsSheet*>(modal);
        if (sheet == nullptr)
            return false;
        opened = true;
        QMetaObject::invokeMethod(
            sheet, [sheet, &steps] { steps(*sheet); }, Qt::QueuedConnection);
        return true;
    });
    if (fromLink)
        wizard.PresetsLink()->click();
    else
        wizard.PresetsAction()->trigger();
    EXPECT_TRUE(opened);
}

// Answers the Preset Settings dialog: the preset gets `name`, then OK.
std::function<bool(QWidget*)> PresetNamer(const QString& name)
{
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<CPresetDialog*>(modal);
        if (dialog == nullptr)
            return false;
        dialog->NameEdit()->setText(name);
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    };
}

TEST_F(Wizard, AfterThePresetsManagersOkTheOutputPageListsTheNewPresets)
{
    test::TestApp app;
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    // Edit opens the Preset Settings dialog, where the preset gets a new name.
    ModalAnswerer editor(PresetNamer("Renamed"));
    CConvertStep2* output = wizard.OutputPage();
    ChooseOnOutputPage(*output, "Flash", "FLV", 2);
    ASSERT_EQ(Name(output->CurrentPreset()), "Medium Quality");
    ASSERT_TRUE(output->CurrentPreset()->IsFavorite());

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RunPresetsManager(wizard, false, [ok](CPresetsSheet& sheet) {
            CPresetsPage* flash = sheet.PageAt(3);
            sheet.Tabs()->setCurrentWidget(flash);
            flash->FormatTree()->setCurrentItem(flash->FormatItem("FLV"));
            flash->PresetList()->topLevelItem(2)->setSelected(true);
            flash->EditButton()->click();
            sheet.Buttons()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
    }
    const OutputFormat& flv = *app.App().Catalogue().FindFormat("FLV");
    ASSERT_EQ(Name(flv.Presets()[2].get()), "Renamed");
    EXPECT_EQ(output->PresetList()->itemText(2), "Renamed");
    EXPECT_EQ(output->CurrentPreset(), flv.Presets()[2].get());
    EXPECT_EQ(output->PresetList()->currentIndex(), 2);
    EXPECT_TRUE(output->CurrentPreset()->IsFavorite());
    const int favorite = output->FavoriteList()->findText("FLV (.flv)\tRenamed");
    ASSERT_GE(favorite, 0);
    EXPECT_EQ(output->FavoriteList()->itemData(favorite).value<void*>(), flv.Presets()[2].get());
}

// The catalogue's presets as `pellumar-cli --list-presets` lists them: category, format, name,
// "default" or "-", "favorite" or "-", settings.
QString PresetListing(const MediaCatalogue& catalogue)
{
    QString listing;
    for (const auto& group : catalogue.Groups()) {
        for (const auto& format : group->Formats()) {
            for (std::size_t i = 0; i < format->Presets().size(); ++i) {
                const Preset& preset = *format->Presets()[i];
                const bool isDefault = static_cast<int>(i) == format->DefaultPreset();
                listing += QStringList{ToQString(group->Name()),
                                       ToQString(format->DisplayName()),
                                       Q(preset.settings().name.str()),
                                       QString(isDefault ? "default" : "-"),
                                       preset.IsFavorite() ? "favorite" : "-",
                                       Q(SettingsSummary(preset))}
                               .join('\t') +
                           '\n';
            }
        }
    }
    return listing;
}

TEST_F(Wizard, PresetEditsInTheWindowReachThePresetStoreAtExit)
{
    test::TestApp app;
    const std::string store = DefaultPresetStoreLocation(app.App().ProgramFolder()).userPath;
    QString expected;
    {
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        // Add and Edit open the Preset Settings dialog, where the preset gets a new name.
        ModalAnswerer editor(PresetNamer("Mine é"));
        RunPresetsManager(wizard, false, [](CPresetsSheet& sheet) {
            CPresetsPage* flash = sheet.PageAt(3);
            sheet.Tabs()->setCurrentWidget(flash);
            flash->FormatTree()->setCurrentItem(flash->FormatItem("FLV"));
            QTreeWidget* list = flash->PresetList();
            list->topLevelItem(2)->setSelected(true);
            flash->EditButton()->click();
            flash->FavoriteButton()->click();  // the renamed favourite loses its heart
            list->clearSelection();
            list->topLevelItem(0)->setSelected(true);
            flash->MoveDownButton()->click();
            list->clearSelection();
            list->topLevelItem(4)->setSelected(true);
            flash->DefaultButton()->click();
            flash->FormatTree()->setCurrentItem(flash->FormatItem("SWF"));
            list->topLevelItem(0)->setSelected(true);
            flash->DeleteButton()->click();

            CPresetsPage* audios = sheet.PageAt(1);
            sheet.Tabs()->setCurrentWidget(audios);
            audios->FormatTree()->setCurrentItem(audios->FormatItem("MP3"));
            audios->AddButton()->click();
            sheet.Buttons()->button(QDialogButtonBox::Ok)->click();
        });
        const MediaCatalogue& catalogue = app.App().Catalogue();
        const OutputFormat& flv = *catalogue.FindFormat("FLV");
        ASSERT_EQ(Name(flv.Presets()[2].get()), "Mine é");
        ASSERT_FALSE(flv.Presets()[2]->IsFavorite());
        ASSERT_EQ(flv.DefaultPreset(), 4);
        ASSERT_EQ(Name(catalogue.FindFormat("MP3")->Presets().back().get()), "Mine é");
        expected = PresetListing(catalogue);
    }
    app.App().Shutdown();

    QProcess cli;
    cli.start(QStringLiteral(PELLUMAR_CLI_PATH),
              {"--list-presets", "--presets-file", QString::fromStdString(store)});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()), expected);
}

// The names of the format's presets in the store, as pellumar-cli lists them.
std::vector<std::string> StoredNames(const std::string& store, const char* format)
{
    QProcess cli;
    cli.start(QStringLiteral(PELLUMAR_CLI_PATH), {"--list-presets", "--format", format,
                                                  "--presets-file", QString::fromStdString(store)});
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    std::vector<std::string> names;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n')) {
        if (!line.isEmpty())
            names.push_back(line.section('\t', 2, 2).toStdString());
    }
    return names;
}

// pellumar-cli imports presets into the store while the window is open; the window's write at
// exit keeps them, and the window's own edits, in the same format and in another.
TEST_F(Wizard, PresetsImportedWhileTheWindowIsOpenSurviveItsExit)
{
    test::TestApp app;
    MediaCatalogue& catalogue = app.App().Catalogue();
    ASSERT_TRUE(catalogue.SavePresets());  // the store the window started from
    const std::string store = catalogue.StoreLocation().userPath;
    std::vector<std::string> mp3 = StoredNames(store, "MP3");
    ASSERT_EQ(mp3.size(), 4u);
    const std::string sent = app.Home().Write(
        "sent.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"Sent\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"1\" "
        "SampleRate=\"22050\" BitRate=\"64000\" Disable=\"0\"/></Preset></Format></Group>"
        "</Factory></Presets>");
    {
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        ModalAnswerer editor(PresetNamer("Mine"));
        RunPresetsManager(wizard, false, [](CPresetsSheet& sheet) {
            CPresetsPage* flash = sheet.PageAt(3);
            sheet.Tabs()->setCurrentWidget(flash);
            flash->FormatTree()->setCurrentItem(flash->FormatItem("FLV"));
            flash->PresetList()->topLevelItem(2)->setSelected(true);
            flash->EditButton()->click();
            CPresetsPage* audios = sheet.PageAt(1);
            sheet.Tabs()->setCurrentWidget(audios);
            audios->FormatTree()->setCurrentItem(audios->FormatItem("MP3"));
            audios->AddButton()->click();
            sheet.Buttons()->button(QDialogButtonBox::Ok)->click();
        });
        ASSERT_EQ(Name(catalogue.FindFormat("MP3")->Presets().back().get()), "Mine");

        QProcess cli;
        cli.start(QStringLiteral(PELLUMAR_CLI_PATH),
                  {"--import-presets", Q(sent), "--presets-file", Q(store)});
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        EXPECT_EQ(cli.readAllStandardOutput(), "Imported 1 preset.\n");
    }
    app.App().Shutdown();

    mp3.insert(mp3.end(), {"Sent", "Mine"});
    EXPECT_EQ(StoredNames(store, "MP3"), mp3);
    const std::vector<std::string> flv = StoredNames(store, "FLV");
    ASSERT_GE(flv.size(), 3u);
    EXPECT_EQ(flv[2], "Mine");
}

TEST_F(Wizard, AfterResetAllTheOutputPageListsTheBuiltInPresetsEvenOnCancel)
{
    test::TestApp app;
    // The user's FLV presets have names of their own.
    OutputFormat& flv = *app.App().Catalogue().FindFormat("FLV");
    for (const auto& preset : flv.Presets())
        Rename(*preset, "Mine " + preset->settings().name.str());
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    CConvertStep2* output = wizard.OutputPage();
    ChooseOnOutputPage(*output, "Flash", "FLV", 3);
    ASSERT_EQ(Name(output->CurrentPreset()), "Mine High Quality");

    RunPresetsManager(wizard, true, [](CPresetsSheet& sheet) {
        sheet.ResetAllButton()->click();
        sheet.Buttons()->button(QDialogButtonBox::Cancel)->click();
    });
    ASSERT_EQ(Name(flv.Presets()[3].get()), "High Quality");
    EXPECT_EQ(output->PresetList()->itemText(0), "Modem Quality");
    EXPECT_EQ(output->CurrentPreset(), flv.Presets()[3].get());
    EXPECT_EQ(output->FavoriteList()->findText("Mine", Qt::MatchContains), -1);
}

TEST_F(Wizard, KeepOnTopAppliesAtOnceAndIsRemembered)
{
    test::TestApp app;
    FakeActions actions;
    {
        CConvertWizard wizard(app.App(), actions);
        wizard.show();
        EXPECT_EQ(wizard.KeepOnTopBox()->text(), "Keep this dialog on top");
        EXPECT_FALSE(wizard.windowFlags() & Qt::WindowStaysOnTopHint);
        wizard.KeepOnTopBox()->click();
        EXPECT_TRUE(wizard.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(wizard.isVisible());
    }
    EXPECT_TRUE(app.App().Settings().keepOnTop);
    CConvertWizard again(app.App(), actions);
    EXPECT_TRUE(again.KeepOnTopBox()->isChecked());
    EXPECT_TRUE(again.windowFlags() & Qt::WindowStaysOnTopHint);
}

// "Shutdown the computer" when logind refuses, or is not there: the window stays on the
// results page and shows logind's reason.
struct RefusalCase {
    const char* name;
    const char* canPowerOff;    // the mock's answer; null: no logind on the bus
    const char* powerOffError;  // PowerOff fails with this text; null: it is not asked or works
    const char* reason;         // what the message box must say
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class WizardPowerOff : public test::PrivateBus, public testing::WithParamInterface<RefusalCase> {
protected:
    static void SetUpTestSuite()
    {
        test::StartApplication();
        PrivateBus::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        PrivateBus::TearDownTestSuite();
        test::EndApplication();
    }
};

TEST_P(WizardPowerOff, RefusalIsShownAndTheWindowStaysOnTheResults)
{
    const RefusalCase& c = GetParam();
    if (c.canPowerOff != nullptr) {
        ASSERT_NO_FATAL_FAILURE(
            StartTemplate("logind", QStringLiteral("{\"CanPowerOff\": \"%1\"}").arg(c.canPowerOff),
                          "org.freedesktop.login1", "/org/freedesktop/login1"));
    }
    if (c.powerOffError != nullptr) {
        ASSERT_NO_FATAL_FAILURE(
            AddMethod("org.freedesktop.login1.Manager", "PowerOff", "b", "",
                      QStringLiteral("raise dbus.exceptions.DBusException('%1', "
                                     "name='org.freedesktop.DBus.Error.AccessDenied')")
                          .arg(c.powerOffError)));
    }
    const test::TempDir dir;
    test::ClipSpec audio;
    audio.seconds = 1.0;
    audio.video = false;
    audio.audioCodec = "pcm_s16le";
    ASSERT_TRUE(test::MakeClip(dir.File("tone.wav"), audio));
    test::TestApp app;
    app.App().Settings().autoShutdown = true;
    DesktopAfterRunActions actions([](const QString&) { return true; }, PowerManager(Connection()));
    CConvertWizard wizard(app.App(), actions);
    wizard.show();
    wizard.InputPage()->AddPaths({dir.File("tone.wav")}, false);
    ASSERT_TRUE(WaitUntilAdded(wizard));
    wizard.NextButton()->click();
    CConvertStep2* output = wizard.OutputPage();
    ASSERT_TRUE(test::ChooseOutput(output, "Audios", "WAV"));
    QDir().mkpath(Q(dir.File("out")));
    output->SameAsInputBox()->setChecked(false);
    output->FolderBox()->setEditText(Q(dir.File("out")));
    ASSERT_TRUE(wizard.ConversionPage()->ShutDownBox()->isChecked());

    QString shown;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    wizard.NextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() || !wizard.isVisible(); }, 120000));

    EXPECT_TRUE(wizard.isVisible()) << "the window closed";
    EXPECT_EQ(wizard.ActivePage(), wizard.ResultsPage());
    EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
    EXPECT_TRUE(app.App().Settings().autoShutdown);  // the choice stays for the next run
}

INSTANTIATE_TEST_SUITE_P(
    Logind, WizardPowerOff,
    testing::Values(RefusalCase{"NotAllowed", "no", nullptr, "(logind: no)"},
                    RefusalCase{"PowerOffDenied", "yes", "Interactive authentication required.",
                                "Interactive authentication required."},
                    RefusalCase{"Absent", nullptr, nullptr, "org.freedesktop.login1"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar

#include "CConvertWizardTest.moc"
