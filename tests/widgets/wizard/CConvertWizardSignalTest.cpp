// The window and the stop signals. In this process: SIGTERM, SIGHUP and SIGINT sent while the
// wizard runs exec() end the run as closing the window does after the user said Yes (also when
// the overwrite question is open), and exec() returns. As a program: the real `pellumar` ends
// with its settings written.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/app/StopSignals.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/OutputChoice.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertStep3.h"
#include "widgets/wizard/CConvertWizard.h"
#include "widgets/wizard/COverwriteDialog.h"

namespace pellumar {
namespace {

// Records what the window asks the desktop to do; never powers anything off.
class FakeActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override
    {
        ++opened;
        return true;
    }
    bool PowerOff() override
    {
        ++powerOffs;
        return true;
    }
    int opened = 0;
    int powerOffs = 0;
};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const QString& name :
         QDir(Q(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names.insert(name.toStdString());
    return names;
}

// Converted to H.264 (a fixed frame rate) for minutes however fast the machine, so the signal
// always meets it while it is being converted.
std::string LongClip()
{
    return test::LongConversionClip();
}

struct SignalCase {
    const char* name;
    int signal;
    bool asking;  // the overwrite question is open when the signal comes
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

// The stop signals are taken as the program takes them: the object is made before the
// application and its threads.
class WizardSignals : public testing::TestWithParam<SignalCase> {
protected:
    static void SetUpTestSuite()
    {
        s_signals = new StopSignals;
        test::StartApplication();
    }
    static void TearDownTestSuite()
    {
        test::EndApplication();
        delete s_signals;
    }

    static StopSignals* s_signals;
};

StopSignals* WizardSignals::s_signals = nullptr;

TEST_P(WizardSignals, EndTheRunAndTheWindow)
{
    const SignalCase& c = GetParam();
    ASSERT_TRUE(s_signals->Listening());
    const test::TempDir dir;
    const std::string input = dir.Write("in/long.mp4", test::ReadAll(LongClip()));
    QDir().mkpath(Q(dir.File("out")));
    if (c.asking)
        dir.Write("out/long.mp4", "mine");
    const std::set<std::string> before = Names(dir.File("out"));

    test::TestApp app;
    FakeActions actions;
    auto wizard = std::make_unique<CConvertWizard>(app.App(), actions);
    s_signals->SetHandler([&wizard](int, int) {
        QMetaObject::invokeMethod(wizard.get(), &CConvertWizard::EndForStopSignal,
                                  Qt::QueuedConnection);
    });

    wizard->InputPage()->AddPaths({input}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->InputPage()->Adding(); }, 60000));
    wizard->NextButton()->click();
    CConvertStep2* output = wizard->OutputPage();
    ASSERT_TRUE(test::ChooseOutput(output, "Videos", "MP4", "H.264"));
    output->SameAsInputBox()->setChecked(false);
    output->OverwriteBox()->setChecked(false);
    output->FolderBox()->setEditText(Q(dir.File("out")));
    wizard->ConversionPage()->ShutDownBox()->setChecked(true);  // a signal does not act on it
    wizard->NextButton()->click();
    ASSERT_TRUE(wizard->ConversionPage()->Running());

    // Once the run converts (its row bold) or asks, the signal goes to the process, as kill(1)
    // sends it.
    bool sent = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QTreeWidgetItem* row = wizard->ConversionPage()->List()->topLevelItem(0);
        const bool ready =
            c.asking ? qobject_cast<COverwriteDialog*>(QApplication::activeModalWidget()) != nullptr
                     : row != nullptr && row->font(CConvertStep3::kInputColumn).bold();
        if (ready && !sent) {
            sent = true;
            kill(getpid(), c.signal);
        }
    });
    poll.start(10);
    const int result = wizard->exec();
    poll.stop();
    s_signals->SetHandler({});

    EXPECT_TRUE(sent);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The run ends as a window closing ends it: the item broken off or, asked, skipped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard->ConversionPage()->Running(); }, 60000));
    const std::vector<ConversionItem*> items = wizard->InputPage()->Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->state, c.asking ? ItemState::Skipped : ItemState::Error);
    wizard.reset();

    EXPECT_EQ(actions.powerOffs, 0);
    EXPECT_EQ(actions.opened, 0);
    EXPECT_TRUE(app.App().Settings().autoShutdown);  // kept for the next start
    EXPECT_EQ(Names(dir.File("out")), before);
    if (c.asking) {
        EXPECT_EQ(test::ReadAll(dir.File("out/long.mp4")), "mine");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WizardSignals,
                         testing::Values(SignalCase{"SIGTERM_while_converting", SIGTERM, false},
                                         SignalCase{"SIGHUP_while_converting", SIGHUP, false},
                                         SignalCase{"SIGINT_while_converting", SIGINT, false},
                                         SignalCase{"SIGTERM_while_asking", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself, on an X server of the test's own: each stop signal sent once its window
// is up ends it normally, and the settings are written on the way out (the stored "Overwrite=7"
// is read as on and written back as 1).
TEST(ProgramSignals, EndTheProgramWithItsSettingsWritten)
{
    const test::PrivateXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "no X server (Xvfb) to show the window on";
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const test::TempDir home;
        const std::string conf =
            home.Write("config/Korvane/Drennick.conf", "[Settings]\nOverwrite=7\n");
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", Q(home.File("config")));
        env.insert("XDG_DATA_HOME", Q(home.File("data")));
        env.insert("DISPLAY", Q(server.Display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QStringLiteral(PELLUMAR_GUI_PATH), {});
        ASSERT_TRUE(program.waitForStarted());
        // Mapped by exec(), which runs once the window took the signals over.
        ASSERT_TRUE(server.WaitForWindowOf(program.processId(), 60000))
            << program.readAllStandardError().toStdString();
        ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), signal), 0);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
            << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        const std::string written = test::ReadAll(conf);
        EXPECT_NE(written.find("Overwrite=1"), std::string::npos) << written;
    }
}

// A preset store that cannot be written on the way out is told on the error stream, with the
// file and the reason; after a stop signal no message waits for a user who may not be there.
TEST(ProgramSignals, AStoreThatCannotBeWrittenIsToldOnTheWayOut)
{
    const test::PrivateXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "no X server (Xvfb) to show the window on";
    const test::TempDir home;
    const std::string store = home.File("data/Korvane/Drennick/Presets.xml");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", Q(home.File("config")));
    env.insert("XDG_DATA_HOME", Q(home.File("data")));
    env.insert("DISPLAY", Q(server.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QStringLiteral(PELLUMAR_GUI_PATH), {});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(server.WaitForWindowOf(program.processId(), 60000))
        << program.readAllStandardError().toStdString();
    std::filesystem::remove(store);
    ASSERT_TRUE(std::filesystem::create_directories(store));
    ASSERT_EQ(kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_NE(err.find("The presets could not be saved to '" + store + "': it is a folder."),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(store));
}

}  // namespace
}  // namespace pellumar
