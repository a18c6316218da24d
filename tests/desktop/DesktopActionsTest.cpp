#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <memory>
#include <vector>

#include "desktop/DesktopActions.h"
#include "support/ChildPrograms.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Folder names a shell or a URL would mangle.
const std::vector<std::string> kAwkwardNames = {
    "plain",
    "two  blanks and a tab\tinside",
    "quotes ' and \" and `ticks`",
    "$HOME; rm -rf x & echo |",
    "-starts-with-a-dash",
    "percent %20 hash # question ?",
    "\xC3\x9C"
    "bers\xC3\xA4tzung \xE9\x9F\xB3\xE6\xA5\xBD",
};

// A PowerManager that can never reach a bus: these tests must not touch the system bus.
PowerManager UnreachablePower()
{
    return PowerManager(QDBusConnection(QStringLiteral("pellumar-no-such-connection")));
}

struct Launches {
    std::vector<QString> folders;
    bool answer = true;

    FolderLauncher Launcher()
    {
        return [this](const QString& folder) {
            folders.push_back(folder);
            return answer;
        };
    }
};

TEST(OpenFolder, HandsTheExactFolderToTheLauncher)
{
    const test::TempDir dir;
    for (const std::string& name : kAwkwardNames) {
        const std::string folder = dir.File(name);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder))) << name;
        Launches launches;
        DesktopAfterRunActions actions(launches.Launcher(), UnreachablePower());

        EXPECT_TRUE(actions.OpenFolder(folder)) << name;

        ASSERT_EQ(launches.folders.size(), 1u) << name;
        EXPECT_EQ(launches.folders[0].toStdString(), folder);
        EXPECT_TRUE(actions.LastError().empty()) << actions.LastError();
    }
}

TEST(OpenFolder, RelativeFolderBecomesAbsolute)
{
    const test::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("-out"))));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    Launches launches;
    DesktopAfterRunActions actions(launches.Launcher(), UnreachablePower());

    const bool opened = actions.OpenFolder("-out");
    QDir::setCurrent(before);

    EXPECT_TRUE(opened);
    ASSERT_EQ(launches.folders.size(), 1u);
    EXPECT_EQ(launches.folders[0].toStdString(), dir.File("-out"));
}

// Nothing is launched for a path that names no folder, and the error names the path.
TEST(OpenFolder, NoFolderNoLaunch)
{
    const test::TempDir dir;
    const std::string file = dir.Write("a file", "x");
    for (const std::string& path : {std::string(), dir.File("missing folder"), file,
                                    std::string("/dev/null"), std::string("bad\xFF\xFE")}) {
        Launches launches;
        DesktopAfterRunActions actions(launches.Launcher(), UnreachablePower());

        EXPECT_FALSE(actions.OpenFolder(path)) << path;

        EXPECT_TRUE(launches.folders.empty()) << path;
        EXPECT_FALSE(actions.LastError().empty()) << path;
        if (!path.empty()) {
            EXPECT_NE(actions.LastError().find(path), std::string::npos) << actions.LastError();
        }
    }
}

TEST(OpenFolder, FailedLauncher)
{
    const test::TempDir dir;
    Launches launches;
    launches.answer = false;
    DesktopAfterRunActions actions(launches.Launcher(), UnreachablePower());

    EXPECT_FALSE(actions.OpenFolder(dir.Path()));
    EXPECT_EQ(launches.folders.size(), 1u);
    EXPECT_NE(actions.LastError().find(dir.Path()), std::string::npos) << actions.LastError();

    // A later success clears the error.
    launches.answer = true;
    EXPECT_TRUE(actions.OpenFolder(dir.Path()));
    EXPECT_TRUE(actions.LastError().empty());
}

TEST(PowerOff, RefusalReachesLastError)
{
    Launches launches;
    DesktopAfterRunActions actions(launches.Launcher(), UnreachablePower());

    EXPECT_FALSE(actions.PowerOff());
    EXPECT_FALSE(actions.LastError().empty());
}

// Records the URLs QDesktopServices hands to the "file" scheme.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public Q_SLOTS:
    void Open(const QUrl& url) { urls.push_back(url); }
};

// The default launcher's two ways, each checked where it ends: a fake xdg-open first on PATH
// that writes its argument count and arguments, and the "file" URL handler of QDesktopServices.
// Every program a test starts is a child of the test (see test::ChildPrograms).
class DefaultLauncher : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_children.Catching()) << "cannot become the parent of started programs";
        ASSERT_FALSE(test::ChildPrograms::Any())
            << "a program was running before the test started one";
        m_record = m_bin.File("record");
        const std::string script = m_bin.Write(
            "xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" + m_record +
                            ".part' && mv '" + m_record + ".part' '" + m_record + "'\n");
        ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(script),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(m_bin.Path()) + ":" + m_path);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void TearDown() override { qputenv("PATH", m_path); }

    static DesktopAfterRunActions DefaultActions()
    {
        return DesktopAfterRunActions(&DesktopAfterRunActions::LaunchFileManager,
                                      UnreachablePower());
    }

    // The arguments the fake xdg-open received, read once it has ended.
    std::vector<std::string> XdgOpenArguments()
    {
        const std::string record = test::ReadAll(m_record);
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t end; (end = record.find('\0', start)) != std::string::npos;
             start = end + 1)
            fields.push_back(record.substr(start, end - start));
        if (fields.empty() || fields[0] != std::to_string(fields.size() - 1))
            return {"malformed record"};
        fields.erase(fields.begin());
        return fields;
    }

    test::ChildPrograms m_children;
    test::TempDir m_bin;
    test::TempDir m_folders;
    std::string m_record;
    QByteArray m_path;
};

// Without a QGuiApplication (the command line) the folder goes to xdg-open as one argument.
TEST_F(DefaultLauncher, CommandLineStartsXdgOpen)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const std::string folder = m_folders.File(kAwkwardNames[2] + " " + kAwkwardNames.back());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));

    EXPECT_TRUE(DefaultActions().OpenFolder(folder));

    EXPECT_EQ(test::ChildPrograms::WaitForAll(), 1) << "programs started";
    EXPECT_EQ(XdgOpenArguments(), std::vector<std::string>{folder});
}

// In the GUI the folder goes to QDesktopServices as its file URL, and xdg-open is not started.
TEST_F(DefaultLauncher, GuiOpensTheFileUrl)
{
    static int argc = 1;
    static char name[] = "DesktopActionsTest";
    static char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    const std::string folder = m_folders.File(kAwkwardNames[3] + " " + kAwkwardNames.back());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));

    const bool opened = DefaultActions().OpenFolder(folder);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    EXPECT_TRUE(opened);
    ASSERT_EQ(recorder.urls.size(), 1u);
    EXPECT_TRUE(recorder.urls[0].isLocalFile());
    EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), folder);
    // A detached xdg-open would be a child of the test by now.
    EXPECT_FALSE(test::ChildPrograms::Any()) << "OpenFolder started a program";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_record)));

    // The same start the launcher falls back to is seen at once, here and now.
    ASSERT_TRUE(
        QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(folder)}));
    EXPECT_TRUE(test::ChildPrograms::Any());
    EXPECT_EQ(test::ChildPrograms::WaitForAll(), 1);
    EXPECT_EQ(XdgOpenArguments(), std::vector<std::string>{folder});
}

}  // namespace
}  // namespace pellumar

#include "DesktopActionsTest.moc"
