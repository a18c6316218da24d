// Drives the program's window through its four pages with a small batch and saves a picture of
// every page and dialog on the way. Run on an X server (scripts/screenshots starts Xvfb):
//
//     pellumar-screenshots <folder for the PNG files>
//
// Settings and presets live in a temporary folder, so the tour never touches the user's.

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "core/app/AfterRun.h"
#include "core/app/AppSettings.h"
#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/Preset.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "widgets/app/CAboutDialog.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/sheets/CCropDialog.h"
#include "widgets/sheets/CFormatSheet.h"
#include "widgets/sheets/CInputPage2.h"
#include "widgets/sheets/CInputPage3.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/sheets/COutputSheet.h"
#include "widgets/sheets/CPresetDialog.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/sheets/CPresetsSheet.h"
#include "widgets/sheets/CTimeEdit.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CConvertWizard.h"
#include "widgets/wizard/COverwriteDialog.h"

namespace pellumar {
namespace {

// The tour never opens folders or powers off.
class QuietActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return false; }
};

// Lets the event loop run until `done` or `ms` milliseconds have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle(int ms = 300)
{
    WaitFor([] { return false; }, ms);
}

// Starts `player` with `command` and holds the picture still a second in.
void ShowPlaying(CPlayerWnd* player, void (CPlayerWnd::*command)())
{
    (player->*command)();
    WaitFor([&] { return player->IsPlaying(); }, 20000);
    WaitFor([&] { return player->PositionSlider()->Position() >= 1000; }, 20000);
    player->PauseCommand();
    WaitFor([&] { return player->IsPaused(); }, 20000);
}

class Tour {
public:
    explicit Tour(QString folder) : m_folder(std::move(folder)) {}

    // The picture of the window `widget` is in, as the X server shows it, as `name`: once the
    // events waiting are handled, or with `settle` false painted at once as it stands (a state
    // that may end in the next pass of the event loop).
    void Shoot(QWidget* widget, const QString& name, bool settle = true)
    {
        QWidget* window = widget->window();
        if (settle)
            Settle();
        else
            window->repaint();
        const QRect frame = window->frameGeometry();
        QScreen* screen = window->screen();
        const QPixmap picture =
            screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString path = QDir(m_folder).filePath(name + ".png");
        if (!picture.save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    }

    // Shoots the next modal dialog as `name`, then lets `close` end it.
    void ShootNextModal(const QString& name, std::function<void(QDialog*)> close)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, timer, name, close] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            Shoot(dialog, name);
            close(dialog);
        });
        timer->start(50);
    }

    // Shoots the next popup menu as `name` and closes it.
    void ShootNextPopup(const QString& name)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, timer, name] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            timer->stop();
            timer->deleteLater();
            Settle(200);
            const QRect area = menu->geometry().united(
                menu->parentWidget() != nullptr ? menu->parentWidget()->window()->frameGeometry()
                                                : menu->geometry());
            const QPixmap picture =
                menu->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            picture.save(QDir(m_folder).filePath(name + ".png"));
            std::printf("%s\n", qPrintable(QDir(m_folder).filePath(name + ".png")));
            menu->close();
        });
        timer->start(50);
    }

private:
    QString m_folder;
};

int RunTour(const QString& pictures)
{
    test::TempDir home;
    QDir().mkpath(ToQString(home.File("config")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       ToQString(home.File("config")));
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);

    // A small batch: two videos and a song; one output exists already.
    test::TempDir media;
    QDir().mkpath(ToQString(media.File("Clips")));
    QDir().mkpath(ToQString(media.File("Converted")));
    test::ClipSpec video;
    video.seconds = 6;
    video.width = 640;
    video.height = 360;
    test::ClipSpec song;
    song.seconds = 4;
    song.video = false;
    song.audioCodec = "pcm_s16le";
    if (!test::MakeClip(media.File("Clips/Holiday at the sea.mp4"), video) ||
        !test::MakeClip(media.File("Clips/Birthday party.mp4"), video) ||
        !test::MakeClip(media.File("Clips/Guitar lesson 3.wav"), song)) {
        std::fprintf(stderr, "the ffmpeg program could not make the clips\n");
        return 1;
    }
    media.Write("Converted/Birthday party.avi", "an older file of the same name");

    ConverterApp app;
    std::string error;
    StartupOptions options;
    options.arguments = {media.File("Clips")};
    options.loadPlayer = true;
    if (!app.Startup(options, error)) {
        std::fprintf(stderr, "start-up failed: %s\n", error.c_str());
        return 1;
    }
    app.Settings().recentFolders.Add(media.File("Converted"));

    Tour tour(pictures);
    QuietActions actions;
    {
        CConvertWizard wizard(app, actions);
        wizard.show();
        wizard.move(40, 40);
        WaitFor([&] { return !wizard.InputPage()->Adding(); });
        wizard.InputPage()->List()->setCurrentItem(wizard.InputPage()->List()->topLevelItem(0));
        tour.Shoot(&wizard, "1-input");
        const QList<QTreeWidgetItem*> holiday = wizard.InputPage()->List()->findItems(
            QStringLiteral("Holiday at the sea.mp4"), Qt::MatchExactly);
        if (!holiday.isEmpty())
            wizard.InputPage()->List()->setCurrentItem(holiday.first());
        ShowPlaying(wizard.InputPage()->Player(), &CPlayerWnd::PreviewCommand);
        tour.Shoot(&wizard, "1-input-playing");
        wizard.InputPage()->Player()->Stop();

        tour.ShootNextPopup("1-input-menu");
        QWidget* list = wizard.InputPage()->List();
        QContextMenuEvent listMenu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(wizard.InputPage()->List(), &listMenu);
        Settle();
        // The crop dialog on the 640x360 clip at its own size, then on a 1280x720 and a
        // 1920x1080 one, which are shown scaled down to the 1280x800 screen.
        tour.ShootNextModal("dialog-crop", [](QDialog* dialog) { dialog->reject(); });
        wizard.InputPage()->CropAction()->trigger();
        QDir().mkpath(ToQString(media.File("Large")));
        const std::tuple<int, int, const char*, QMargins, const char*> large[] = {
            {1280, 720, "Large/Trip.mp4", QMargins(160, 0, 160, 0), "dialog-crop-720p"},
            {1920, 1080, "Large/Concert.mp4", QMargins(0, 140, 0, 140), "dialog-crop-1080p"},
        };
        for (const auto& [width, height, name, margins, picture] : large) {
            test::ClipSpec spec;
            spec.seconds = 2;
            spec.width = width;
            spec.height = height;
            spec.audioStreams = 0;
            const std::string path = media.File(name);
            if (!test::MakeClip(path, spec))
                continue;
            CCropDialog crop(app.Engine(), path, margins, &wizard);
            tour.ShootNextModal(QLatin1String(picture), [](QDialog* dialog) { dialog->reject(); });
            crop.exec();
        }

        // The settings sheet of the clip: each page with settings made, then Cancel.
        tour.ShootNextModal("sheet-1-source", [&](QDialog* dialog) {
            auto* sheet = static_cast<CInputSheet*>(dialog);
            auto* clip = static_cast<CInputPage2*>(sheet->PageAt(CInputSheet::kClipPage));
            clip->RangeBox()->setChecked(true);
            clip->StartEdit()->SetTime(1500);
            clip->EndEdit()->SetTime(4250);
            clip->LimitBox()->setChecked(true);
            clip->KilobytesEdit()->setText(QStringLiteral("2048"));
            auto* video = static_cast<CInputPage3*>(sheet->PageAt(CInputSheet::kVideoPage));
            video->CropBox()->setChecked(true);
            video->Field(CInputPage3::kTop)->SetValue(40);
            video->Field(CInputPage3::kBottom)->SetValue(40);
            auto* audio = static_cast<CInputPage4*>(sheet->PageAt(CInputSheet::kAudioPage));
            audio->ChooseFile(ToQString(media.File("Clips/Guitar lesson 3.wav")));
            auto* tags = static_cast<CInputPage5*>(sheet->PageAt(CInputSheet::kMetadataPage));
            tags->WriteBox()->setChecked(true);
            tags->TitleEdit()->setText(QStringLiteral("Holiday at the sea"));
            tags->AuthorEdit()->setText(QStringLiteral("Ana Lindqvist"));
            tags->AlbumEdit()->setText(QStringLiteral("Summer 2026"));
            tags->CommentEdit()->setPlainText(QStringLiteral("The first day, before the storm."));
            tags->YearEdit()->setText(QStringLiteral("2026"));
            tags->TrackEdit()->setText(QStringLiteral("1"));
            const std::pair<CInputSheet::Page, const char*> pages[] = {
                {CInputSheet::kClipPage, "sheet-2-clip"},
                {CInputSheet::kVideoPage, "sheet-3-video"},
                {CInputSheet::kAudioPage, "sheet-4-audio"},
                {CInputSheet::kMetadataPage, "sheet-5-metadata"},
            };
            for (const auto& [page, picture] : pages) {
                sheet->Tabs()->setCurrentWidget(sheet->PageAt(page));
                tour.Shoot(sheet, QLatin1String(picture));
            }
            sheet->reject();
        });
        wizard.InputPage()->SettingsAction()->trigger();

        tour.ShootNextPopup("main-menu");
        QContextMenuEvent mainMenu(QContextMenuEvent::Mouse, QPoint(300, 20),
                                   wizard.mapToGlobal(QPoint(300, 20)));
        QApplication::sendEvent(&wizard, &mainMenu);
        Settle();

        {
            CFolderDialog folders(&wizard);
            folders.SetCaption(QObject::tr("Add Folder"));
            folders.SetPrompt(QObject::tr("Select a folder to convert"));
            folders.SetInitialFolder(ToQString(media.File("Clips")));
            folders.SetFilterHistory(QStringLiteral("*.mp4;*.avi|*.wav|*"));
            folders.show();
            tour.Shoot(&folders, "dialog-add-folder");
        }
        // The presets manager on FLV, and the Preset Settings dialog on an FLV preset (whose
        // codec takes any frame rate, bit rate and size) and on a 3GP one (lists for most).
        {
            CPresetsSheet presets(app.Catalogue(), &wizard);
            CPresetsPage* flash = presets.PageAt(3);
            presets.Tabs()->setCurrentWidget(flash);
            flash->FormatTree()->setCurrentItem(flash->FormatItem(QStringLiteral("FLV")));
            tour.ShootNextModal("dialog-presets", [](QDialog* dialog) { dialog->reject(); });
            presets.exec();
        }
        const std::tuple<const char*, std::size_t, const char*> edited[] = {
            {"FLV", 4, "dialog-preset-flv"}, {"Mobile Phone - 3GP", 0, "dialog-preset-3gp"}};
        for (const auto& [format, index, picture] : edited) {
            OutputFormat* chosen = app.Catalogue().FindFormat(format);
            if (chosen == nullptr || chosen->Presets().size() <= index)
                continue;
            const std::unique_ptr<Preset> preset = chosen->Presets()[index]->Copy();
            CPresetDialog dialog(*preset, &wizard);
            tour.ShootNextModal(QLatin1String(picture), [](QDialog* shown) { shown->reject(); });
            dialog.exec();
        }
        // The format settings sheet on MP4, on the audio-only MP3, on the Favorites page and on
        // "MP4 - H.265" of "Modern"; each is cancelled, and the selection memory is put back
        // afterwards.
        {
            MediaCatalogue& catalogue = app.Catalogue();
            const int tab = catalogue.CurrentTab();
            const int mp4 = catalogue.Groups()[0]->CurrentFormat();
            const int mp3 = catalogue.Groups()[1]->CurrentFormat();
            const int modern = catalogue.Groups()[4]->CurrentFormat();
            const std::tuple<int, const char*> sheets[] = {{1, "dialog-format-video"},
                                                           {2, "dialog-format-audio"},
                                                           {0, "dialog-format-favorites"},
                                                           {5, "dialog-format-modern"}};
            for (const auto& [shown, picture] : sheets) {
                catalogue.SetCurrentTab(shown);
                catalogue.Groups()[0]->SetCurrentFormat(0);
                catalogue.Groups()[1]->SetCurrentFormat(0);
                catalogue.Groups()[4]->SetCurrentFormat(1);  // "MP4 - H.265"
                CFormatSheet formats(catalogue, &wizard);
                tour.ShootNextModal(QLatin1String(picture),
                                    [](QDialog* dialog) { dialog->reject(); });
                formats.exec();
            }
            catalogue.SetCurrentTab(tab);
            catalogue.Groups()[0]->SetCurrentFormat(mp4);
            catalogue.Groups()[1]->SetCurrentFormat(mp3);
            catalogue.Groups()[4]->SetCurrentFormat(modern);
        }
        tour.ShootNextModal("dialog-about", [](QDialog* dialog) { dialog->accept(); });
        wizard.About();
        tour.ShootNextModal("dialog-options", [](QDialog* dialog) { dialog->reject(); });
        wizard.Options();

        wizard.NextButton()->click();
        CConvertStep2* output = wizard.OutputPage();
        output->Tabs()->setCurrentIndex(1);  // Videos
        const int avi = output->FormatList()->findText(QStringLiteral("AVI"), Qt::MatchStartsWith);
        output->FormatList()->setCurrentIndex(avi);
        tour.Shoot(&wizard, "2-output");
        output->FormatList()->showPopup();
        Settle();
        const QRect area =
            wizard.frameGeometry().united(output->FormatList()->view()->window()->frameGeometry());
        wizard.screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(pictures).filePath("2-output-formats.png"));
        output->FormatList()->hidePopup();
        output->Tabs()->setCurrentIndex(2);  // Audios
        tour.Shoot(&wizard, "2-output-audio");
        output->Tabs()->setCurrentIndex(5);  // Modern
        tour.Shoot(&wizard, "2-output-modern");
        output->Tabs()->setCurrentIndex(1);
        output->FormatList()->setCurrentIndex(avi);

        // An empty output folder is refused before the run.
        const QString folder = output->FolderBox()->currentText();
        const bool sameAsInput = output->SameAsInputBox()->isChecked();
        output->SameAsInputBox()->setChecked(false);
        output->FolderBox()->setEditText(QString());
        tour.ShootNextModal("dialog-no-output-folder", [](QDialog* dialog) { dialog->accept(); });
        wizard.NextButton()->click();
        output->FolderBox()->setEditText(folder);
        output->SameAsInputBox()->setChecked(sameAsInput);

        // The existing output asks; the picture of the page is taken behind the question.
        tour.ShootNextModal("dialog-overwrite", [&](QDialog* dialog) {
            tour.Shoot(&wizard, "3-converting");
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Yes"))
                    button->click();
            }
        });
        wizard.NextButton()->click();
        // Once the batch can tell its time left: the running rows, the bar and the title.
        WaitFor(
            [&] {
                return wizard.windowTitle().endsWith(QStringLiteral(" left")) ||
                       wizard.ActivePage() == wizard.ResultsPage();
            },
            300000);
        // A short batch may end in the next pass of the event loop: shot as it stands.
        if (wizard.ActivePage() != wizard.ResultsPage())
            tour.Shoot(&wizard, "3-converting-batch", false);
        WaitFor([&] { return wizard.ActivePage() == wizard.ResultsPage(); }, 300000);
        wizard.ResultsPage()->List()->setCurrentItem(wizard.ResultsPage()->List()->topLevelItem(0));
        tour.Shoot(&wizard, "4-results");
        const QList<QTreeWidgetItem*> converted = wizard.ResultsPage()->List()->findItems(
            QStringLiteral("Holiday at the sea.avi"), Qt::MatchExactly);
        if (!converted.isEmpty())
            wizard.ResultsPage()->List()->setCurrentItem(converted.first());
        ShowPlaying(wizard.ResultsPage()->Player(), &CPlayerWnd::PlayCommand);
        tour.Shoot(&wizard, "4-results-playing");
        wizard.ResultsPage()->Player()->Stop();

        tour.ShootNextModal("dialog-properties", [](QDialog* dialog) { dialog->reject(); });
        wizard.ResultsPage()->Properties();
        Settle();
    }
    app.Shutdown();
    return 0;
}

}  // namespace
}  // namespace pellumar

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(
        pellumar::UiResources::Instance().Icon(pellumar::UiResources::Picture::Program));
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellumar-screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    return pellumar::RunTour(folder);
}
