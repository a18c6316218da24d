// The conversion page in the wizard as the program runs it (exec(), the user's clicks from
// inside its modal loop): the user's own Stop leaves no engine box over the results, and
// outputs that would replace their inputs say on each row why they failed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "support/ExecSteps.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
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

constexpr int kGuardMs = 180000;  // only a guard against a hung run

class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// One step of a script run inside the wizard's exec(): true once it is done.
using Step = std::function<bool()>;

// Runs the wizard with exec() and, from inside its modal loop, the steps one after the other
// (each is polled until it is done); the last should end the wizard. Every message box that
// comes up meanwhile is kept in `boxes` and closed. Returns how many steps were done.
std::size_t ExecWithSteps(CConvertWizard& wizard, const std::vector<Step>& steps,
                          QStringList& boxes)
{
    test::ModalAnswerer answerer([&boxes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        boxes << box->text();
        QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
        return true;
    });
    return test::ExecWithSteps(wizard, steps, kGuardMs, [&wizard] { wizard.EndForStopSignal(); });
}

int VisibleMessageBoxes()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    return count;
}

class ConversionPageRun : public test::GuiTest {
protected:
    // The input page has its files and the wizard waits for the user.
    static Step FilesAdded(CConvertWizard& wizard, int count)
    {
        return [&wizard, count] {
            return QApplication::activeModalWidget() == &wizard && !wizard.InputPage()->Adding() &&
                   wizard.InputPage()->List()->topLevelItemCount() == count;
        };
    }

    // Goes to the output page, chooses MP4 (H.264) into `folder` (the input's folder when
    // empty) and starts the conversion.
    static Step Convert(CConvertWizard& wizard, const std::string& folder)
    {
        return [&wizard, folder] {
            wizard.NextButton()->click();
            CConvertStep2* output = wizard.OutputPage();
            if (!test::ChooseOutput(output, "Videos", "MP4", "H.264")) {
                ADD_FAILURE() << "no MP4 format";
                wizard.reject();
                return true;
            }
            output->SameAsInputBox()->setChecked(folder.empty());
            if (!folder.empty())
                output->FolderBox()->setEditText(QString::fromStdString(folder));
            output->OverwriteBox()->setChecked(false);
            wizard.NextButton()->click();
            return true;
        };
    }

    static QString StateTip(CConvertWizard& wizard, int row)
    {
        return wizard.ConversionPage()->List()->topLevelItem(row)->toolTip(
            CConvertStep3::kStateColumn);
    }

    QStringList States(CConvertWizard& wizard) const
    {
        QStringList states;
        QTreeWidget* list = wizard.ConversionPage()->List();
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            states << list->topLevelItem(row)->text(CConvertStep3::kStateColumn);
        return states;
    }

    test::TempDir dir;
};

TEST_F(ConversionPageRun, TheUsersStopLeavesNoBoxOverTheResults)
{
    const std::string longClip =
        dir.Write("in/long.mp4", test::ReadAll(test::LongConversionClip()));
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 1;
    const std::string small =
        dir.Write("in/small.mp4", test::ReadAll(test::CachedClip("run-160x120-1s.mp4", spec)));
    const std::string out = dir.File("out");
    QDir().mkpath(QString::fromStdString(out));
    test::TestApp app;
    app.App().Settings().simultaneousConversions = 1;  // "Simultaneous conversions:" 1
    NoActions actions;
    CConvertWizard wizard(app.App(), actions);
    wizard.InputPage()->AddPaths({longClip, small}, false);

    CConvertStep3* page = wizard.ConversionPage();
    int boxesOverResults = -1;
    QStringList boxes;
    const std::size_t done =
        ExecWithSteps(wizard,
                      {
                          FilesAdded(wizard, 2),
                          Convert(wizard, out),
                          [&] {
                              // The first file is being converted (its row bold): the user stops.
                              QTreeWidget* list = page->List();
                              if (wizard.ActivePage() != page || list->topLevelItemCount() != 2 ||
                                  !list->topLevelItem(0)->font(0).bold())
                                  return false;
                              EXPECT_TRUE(page->OneAtATime());
                              wizard.NextButton()->click();  // "&Stop"
                              return true;
                          },
                          [&] {
                              if (wizard.ActivePage() != wizard.ResultsPage())
                                  return false;
                              boxesOverResults = VisibleMessageBoxes();
                              wizard.CloseButton()->click();
                              return true;
                          },
                      },
                      boxes);
    ASSERT_EQ(done, 4u);
    EXPECT_EQ(boxesOverResults, 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(States(wizard), (QStringList{"Error", ""}));
    EXPECT_EQ(StateTip(wizard, 0), "Stopped.");  // the row says what became of it
}

TEST_F(ConversionPageRun, OutputsOfTheInputsOwnNamesSayWhyOnEachRow)
{
    test::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 1;
    const std::string clip = test::ReadAll(test::CachedClip("run-160x120-1s.mp4", spec));
    const std::string a = dir.Write("in/a.mp4", clip);
    const std::string b = dir.Write("in/b.mp4", clip);
    test::TestApp app;
    NoActions actions;
    CConvertWizard wizard(app.App(), actions);
    wizard.InputPage()->AddPaths({a, b}, false);

    CConvertStep3* page = wizard.ConversionPage();
    QString status;
    QStringList boxes;
    const std::size_t done = ExecWithSteps(wizard,
                                           {
                                               FilesAdded(wizard, 2),
                                               Convert(wizard, ""),  // same as input folder
                                               [&] {
                                                   if (wizard.ActivePage() != wizard.ResultsPage())
                                                       return false;
                                                   status = page->StatusLine()->text();
                                                   wizard.CloseButton()->click();
                                                   return true;
                                               },
                                           },
                                           boxes);
    ASSERT_EQ(done, 3u);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
    EXPECT_EQ(States(wizard), (QStringList{"Error", "Error"}));
    const QString refusal =
        "The output \"%1\" would replace a file this item reads; it is not written.";
    EXPECT_EQ(StateTip(wizard, 0), refusal.arg("a.mp4"));
    EXPECT_EQ(StateTip(wizard, 1), refusal.arg("b.mp4"));
    // Both may convert at once: the status line tells of the one that ended last.
    EXPECT_TRUE(status == "[1 / 2] " + refusal.arg("a.mp4") ||
                status == "[2 / 2] " + refusal.arg("b.mp4"))
        << status.toStdString();
    EXPECT_EQ(test::ReadAll(a), clip);  // the inputs are untouched
    EXPECT_EQ(test::ReadAll(b), clip);
}

}  // namespace
}  // namespace pellumar
