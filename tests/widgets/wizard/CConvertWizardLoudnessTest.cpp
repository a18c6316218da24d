// "Normalize loudness" on the output page inside the whole window, run through exec() as the
// program runs it, on real sounds and the real engine: the page shows the stored choice, the
// run measures each item ("Measuring loudness" in its row) and brings it to the chosen target,
// and the choice is remembered for the next run. The outputs are measured by the ffmpeg
// program's EBU R 128 meter.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

// Both actions report success without doing anything, so a finished run can't open a folder or
// switch off the machine the tests run on.
class FakeActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// The integrated loudness and true peak the ffmpeg program's meter gives `path`.
std::pair<double, double> Meter(const std::string& path)
{
    // The path goes in as $1 of the shell script rather than being pasted into it, so spaces or
    // quotes in it do no harm; the second "sh" only fills $0. ffmpeg logs to stderr, hence the
    // 2>&1.
    std::string said;
    if (test::RunProgram(
            "sh",
            {"-c", "ffmpeg -nostdin -i \"$1\" -af ebur128=peak=true -f null - 2>&1", "sh", path},
            &said) != 0)
        return {NAN, NAN};
    // The meter also logs running values with their own "I:" while it reads, so the search starts
    // from the last "Summary:". A failed search gives npos, and a find starting at npos gives npos
    // again, so checking afterwards is enough.
    const std::size_t summary = said.rfind("Summary:");
    const std::size_t peak = said.find("Peak:", said.find("True peak:", summary));
    const std::size_t integrated = said.find("I:", summary);
    // NaN fails both EXPECT_NEAR and EXPECT_LE, so an unreadable measurement can't pass as a good
    // one.
    if (summary == std::string::npos || peak == std::string::npos ||
        integrated == std::string::npos)
        return {NAN, NAN};
    // The offsets skip the labels, 2 characters for "I:" and 5 for "Peak:". strtod then skips the
    // blanks and stops at the unit, so "I:  -14.1 LUFS" gives -14.1.
    return {std::strtod(said.c_str() + integrated + 2, nullptr),
            std::strtod(said.c_str() + peak + 5, nullptr)};
}

class WizardLoudness : public test::GuiTest {};

TEST_F(WizardLoudness, TheRunMeasuresAndMeetsTheChosenTargetAndRemembersIt)
{
    const test::TempDir in;
    const test::TempDir out;
    const std::vector<std::string> inputs = {in.File("quiet.flac"), in.File("loud.flac")};
    // Both generators are endless, so atrim below ends them at six seconds. The fixed seed s=1
    // makes the noise the same on each run.
    const char* const sources[] = {"anoisesrc=c=pink:a=0.04:s=1", "sine=f=500,volume=-3dB"};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ASSERT_EQ(test::RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                              std::string(sources[i]) + ",atrim=end=6", "-ac", "2",
                                              "-c:a", "flac", inputs[i]}),
                  0);
    }
    test::TestApp app(inputs);
    // Differs from the -14 chosen later, so the check at the end can only pass if the run wrote
    // the setting back.
    app.App().Settings().loudness = -16;  // as an earlier run left it
    app.App().Settings().loudnessAlbum = false;
    FakeActions actions;
    CConvertWizard wizard(app.App(), actions);
    CConvertStep2* output = wizard.OutputPage();
    // Every state a row of the conversion page shows, in order.
    std::vector<QString> rowStates;
    // Both rows feed one list, and a text equal to the last one is dropped. Repeated signals for
    // the same state therefore count once, but so would two rows showing the same text back to
    // back.
    QObject::connect(wizard.ConversionPage()->List()->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) {
                         const QString text = from.siblingAtColumn(2).data().toString();
                         if (rowStates.empty() || rowStates.back() != text)
                             rowStates.push_back(text);
                     });

    // exec() blocks, so a timer works the window from inside its event loop. A tick moves at most
    // one step on, and returns unchanged while the window isn't ready.
    enum Step { kToOutput, kChoose, kRunning, kDone };
    Step step = kToOutput;
    QString shown;
    bool albumEnabled = false;
    bool albumEnabledWhenOff = true;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Does nothing while another modal window is on top or before the wizard is shown.
        if (QApplication::activeModalWidget() != &wizard)
            return;
        switch (step) {
            case kToOutput:
                // Going on before both files are listed would convert only part of the input.
                if (wizard.InputPage()->Adding() ||
                    wizard.InputPage()->List()->topLevelItemCount() != 2)
                    return;
                wizard.NextButton()->click();
                step = kChoose;
                return;
            case kChoose: {
                if (wizard.ActivePage() != output || !test::ChooseOutput(output, "Audios", "MP3")) {
                    ADD_FAILURE() << "not on the output page with MP3";
                    wizard.EndForStopSignal();
                    step = kDone;
                    return;
                }
                shown = output->LoudnessBox()->currentText();
                albumEnabled = output->LoudnessAlbumBox()->isEnabled();
                // Entry 0 turns normalizing off, which must disable the album box. The stored
                // choice was read just above, before this overwrites it.
                output->LoudnessBox()->setCurrentIndex(0);
                albumEnabledWhenOff = output->LoudnessAlbumBox()->isEnabled();
                // findText gives -1 for a missing entry, which would leave the box with nothing
                // selected.
                output->LoudnessBox()->setCurrentIndex(
                    output->LoudnessBox()->findText(QStringLiteral("-14 LUFS (streaming)")));
                output->SameAsInputBox()->setChecked(false);
                output->FolderBox()->setEditText(QString::fromStdString(out.Path()));
                step = kRunning;
                // Queued so that this handler returns before the click runs. If the click opened
                // an event loop of its own in here, the driver could be held up until that loop
                // ended.
                QMetaObject::invokeMethod(wizard.NextButton(), &QAbstractButton::click,
                                          Qt::QueuedConnection);
                return;
            }
            case kRunning:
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
    QTimer deadline;
    deadline.setSingleShot(true);
    // Ends a stuck window after two minutes, so that exec() returns and the test fails instead of
    // hanging.
    QObject::connect(&deadline, &QTimer::timeout, &wizard, &CConvertWizard::EndForStopSignal);
    deadline.start(120000);
    wizard.exec();
    driver.stop();
    // A single-shot timer turns inactive once it fires, so still being active means the window
    // closed in time.
    EXPECT_TRUE(deadline.isActive()) << "the window was ended by the deadline";
    ASSERT_EQ(step, kDone);

    EXPECT_EQ(shown, QStringLiteral("-16 LUFS (podcast)"));
    EXPECT_TRUE(albumEnabled);
    EXPECT_FALSE(albumEnabledWhenOff);
    // Each row measured before it converted.
    const auto measuring =
        std::find(rowStates.begin(), rowStates.end(), QStringLiteral("Measuring loudness"));
    ASSERT_NE(measuring, rowStates.end());
    // The search starts at the first "Measuring loudness", so a "Converting" shown before it
    // doesn't count.
    EXPECT_NE(std::find(measuring, rowStates.end(), QStringLiteral("Converting")), rowStates.end());
    EXPECT_EQ(std::count(rowStates.begin(), rowStates.end(), QStringLiteral("Measuring loudness")),
              2);
    for (const char* name : {"quiet.mp3", "loud.mp3"}) {
        SCOPED_TRACE(name);
        const auto [integrated, truePeak] = Meter(out.File(name));
        // Allows -14.5 to -13.5 LUFS, measured on the finished MP3 and so after the lossy
        // encoding.
        EXPECT_NEAR(integrated, -14, 0.5);
        EXPECT_LE(truePeak, -1.0);
    }
    EXPECT_EQ(app.App().Settings().loudness, -14);
    // Switching the loudness off and on again must not have changed the album choice.
    EXPECT_FALSE(app.App().Settings().loudnessAlbum);
}

}  // namespace
}  // namespace pellumar
