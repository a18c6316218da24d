// The output page inside the whole window, run through exec() as the program runs it, on real
// clips and the real engine: what Convert does with an output folder that does not exist, and
// the format a list of audio files starts on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "core/app/AppSettings.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/OutputChoice.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

// Never opens or powers off anything.
class FakeActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A short tone and a short clip with picture and sound.
struct Clips {
    test::TempDir dir;
    std::string tone = dir.File("tone one.wav");
    std::string film = dir.File("film.avi");
    Clips()
    {
        test::ClipSpec audio;
        audio.seconds = 0.5;
        audio.video = false;
        audio.audioCodec = "pcm_s16le";
        EXPECT_TRUE(test::MakeClip(tone, audio));
        EXPECT_TRUE(test::MakeClip(dir.File("tone two.wav"), audio));
        test::ClipSpec video;
        video.seconds = 0.5;
        video.audioCodec = "mp2";
        EXPECT_TRUE(test::MakeClip(film, video));
    }
};

// The window with `inputs` on its command line, ended from the driver or, should it stop
// short, as a stop signal ends it. `drive` is called from the event loop every 10 ms with the
// active modal widget and returns true once the window is being closed.
void RunWizard(CConvertWizard& wizard, const std::function<bool(QWidget*)>& drive)
{
    bool closing = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!closing)
            closing = drive(QApplication::activeModalWidget());
    });
    driver.start(10);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wizard, &CConvertWizard::EndForStopSignal);
    deadline.start(120000);
    wizard.exec();
    driver.stop();
    EXPECT_TRUE(deadline.isActive()) << "the window was ended by the deadline";
}

bool InputsListed(CConvertWizard& wizard, QWidget* modal, int count)
{
    return modal == &wizard && !wizard.InputPage()->Adding() &&
           wizard.InputPage()->List()->topLevelItemCount() == count;
}

// Clicked from the event loop, so that what the click opens runs modally there and the
// driver goes on answering it.
void ClickLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

bool InRecentFolders(const AppSettings& settings, const std::string& folder)
{
    const std::vector<std::string> entries = settings.recentFolders.Entries();
    return std::find(entries.begin(), entries.end(), folder) != entries.end();
}

class WizardOutput : public test::GuiTest {};

// Convert with a missing output folder asks whether to make it. Yes makes it (with the folders
// above it) and the run writes there; No stays on the page and makes nothing; a folder that
// cannot be made (a file stands where a folder above it should be) is told with the reason
// and the page stays. Only a folder a run wrote into joins the recent folders.
TEST_F(WizardOutput, ConvertAsksToMakeAMissingOutputFolder)
{
    const Clips clips;
    struct Case {
        const char* name;
        std::string below;  // the output folder, below the test's folder
        QMessageBox::StandardButton answer;
        QString told;  // the start of the second box's text, empty for none
        bool runs;
    };
    const std::vector<Case> cases = {
        {"yes", "made/for \"the\" run", QMessageBox::Yes, {}, true},
        {"no", "left alone", QMessageBox::No, {}, false},
        {"a file in the way", "blocker/below", QMessageBox::Yes,
         "The folder \"%1\" cannot be created: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir out;
        out.Write("blocker", "a file, not a folder");
        const std::string folder = out.File(c.below);
        test::TestApp app({clips.tone});
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        CConvertStep2* output = wizard.OutputPage();

        enum Step { kToOutput, kConvert, kQuestion, kTold, kAfter, kDone };
        Step step = kToOutput;
        QString question;
        QList<QAbstractButton*> questionButtons;
        QMessageBox::StandardButton questionDefault = QMessageBox::NoButton;
        QString told;
        bool stayed = false;
        RunWizard(wizard, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            switch (step) {
                case kToOutput:
                    if (!InputsListed(wizard, modal, 1))
                        return false;
                    wizard.NextButton()->click();
                    step = kConvert;
                    return false;
                case kConvert:
                    if (wizard.ActivePage() != output ||
                        !test::ChooseOutput(output, "Audios", "MP3")) {
                        ADD_FAILURE() << "not on the output page with MP3";
                        wizard.reject();
                        return true;
                    }
                    output->SameAsInputBox()->setChecked(false);
                    output->FolderBox()->setEditText(Q(folder));
                    step = kQuestion;
                    ClickLater(wizard.NextButton());
                    return false;
                case kQuestion:
                    if (modal == &wizard && wizard.ActivePage() != output) {
                        ADD_FAILURE() << "Convert went on without a question";
                        wizard.EndForStopSignal();
                        return true;
                    }
                    if (box == nullptr)
                        return false;
                    question = box->text();
                    questionButtons = box->buttons();
                    questionDefault = box->standardButton(box->defaultButton());
                    step = c.told.isEmpty() ? kAfter : kTold;
                    ClickLater(box->button(c.answer));
                    return false;
                case kTold:
                    if (box == nullptr || box->text() == question)
                        return false;
                    told = box->text();
                    step = kAfter;
                    ClickLater(box->button(QMessageBox::Ok));
                    return false;
                case kAfter:
                    if (modal != &wizard)
                        return false;
                    if (c.runs) {
                        if (wizard.ActivePage() != wizard.ResultsPage())
                            return false;
                    } else {
                        stayed = wizard.ActivePage() == output;
                    }
                    step = kDone;
                    wizard.CloseButton()->click();
                    return true;
                case kDone:
                    return true;
            }
            return true;
        });
        ASSERT_EQ(step, kDone);
        EXPECT_EQ(question, QStringLiteral("The folder \"%1\" does not exist. Do you want to "
                                           "create it?")
                                .arg(Q(folder)));
        EXPECT_EQ(questionButtons.size(), 2);
        EXPECT_EQ(questionDefault, QMessageBox::Yes);
        if (!c.told.isEmpty()) {
            EXPECT_TRUE(told.startsWith(c.told.arg(Q(folder)))) << told.toStdString();
            EXPECT_TRUE(told.size() > c.told.arg(Q(folder)).size() + 1) << "no reason given";
        }
        EXPECT_EQ(QFileInfo(Q(folder)).isDir(), c.runs);
        EXPECT_EQ(stayed, !c.runs);
        EXPECT_EQ(InRecentFolders(app.App().Settings(), folder), c.runs);
        if (c.runs) {
            const test::ProbedFile probed = test::Probe(folder + "/tone one.mp3");
            ASSERT_TRUE(probed.ok);
            ASSERT_NE(probed.First("audio"), nullptr);
            EXPECT_EQ(probed.First("audio")->codec, "mp3");
        }
        EXPECT_TRUE(QFileInfo(Q(out.File("blocker"))).isFile());  // never replaced
    }
}

// While no format was ever chosen, a list of audio files only opens the output page on the
// Audios tab with MP3, and any video among them on the catalogue's default, MP4. A choice the
// user makes, or one stored from an earlier run of the program, is kept.
TEST_F(WizardOutput, AnAudioOnlyListStartsOnMp3)
{
    const Clips clips;
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        int storedGroup;
        int storedFormat;
        QString tab;
        QString format;
    };
    const std::vector<Case> cases = {
        {"audio only", {clips.tone, clips.dir.File("tone two.wav")}, -1, -1, "Audios", "MP3"},
        {"a video among them", {clips.tone, clips.film}, -1, -1, "Videos", "MP4"},
        {"a stored choice", {clips.tone}, 3, 7, "Devices", "Mobile Phone - 3GP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp app(c.inputs);
        app.App().Settings().group = c.storedGroup;
        app.App().Settings().format = c.storedFormat;
        FakeActions actions;
        CConvertWizard wizard(app.App(), actions);
        CConvertStep2* output = wizard.OutputPage();

        enum Step { kToOutput, kLook, kBack, kLookAgain, kDone };
        Step step = kToOutput;
        QString tab;
        QString format;
        QString keptFormat;
        RunWizard(wizard, [&](QWidget* modal) {
            if (modal != &wizard)
                return false;
            switch (step) {
                case kToOutput:
                    if (!InputsListed(wizard, modal, static_cast<int>(c.inputs.size())))
                        return false;
                    wizard.NextButton()->click();
                    step = kLook;
                    return false;
                case kLook:
                    if (wizard.ActivePage() != output)
                        return false;
                    tab = output->Tabs()->tabText(output->Tabs()->currentIndex());
                    format = output->FormatList()->currentText().section('\t', 0, 0);
                    // The user's own choice then stays, back and forth.
                    if (!test::ChooseOutput(output, "Audios", "WAV"))
                        ADD_FAILURE() << "no WAV format";
                    wizard.BackButton()->click();
                    step = kBack;
                    return false;
                case kBack:
                    if (wizard.ActivePage() != wizard.InputPage())
                        return false;
                    wizard.NextButton()->click();
                    step = kLookAgain;
                    return false;
                case kLookAgain:
                    if (wizard.ActivePage() != output)
                        return false;
                    keptFormat = output->FormatList()->currentText().section('\t', 0, 0);
                    step = kDone;
                    wizard.CloseButton()->click();
                    return true;
                case kDone:
                    return true;
            }
            return true;
        });
        ASSERT_EQ(step, kDone);
        EXPECT_EQ(tab, c.tab);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(keptFormat, "WAV");
    }
}

}  // namespace
}  // namespace pellumar
