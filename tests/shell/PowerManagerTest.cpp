/*
 * Runs PowerManager's PowerOff against a mock logind on a bus started for one test, so both the
 * answer and the requests sent can be checked. The fixture starts dbus-daemon, takes its address
 * from the daemon's output and opens a named connection, which is handed to PowerManager. A test
 * then starts the mock with StartLogind and may replace one of its methods with MakeFail; both
 * must come before PowerOff. Afterwards PowerOffCalls reads the mock's own log over the same
 * connection. Without the daemon or dbusmock the fixture's tests are skipped, while the last test
 * needs neither.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>
#include <vector>

#include "shell/PowerManager.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");

// A python3 that can import dbusmock (the one on PATH may be a private interpreter without the
// Debian package), or empty.
QString DbusmockPython()
{
    for (const QString& candidate :
         {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        // A new process for each candidate: if one is still running after the timeout, its
        // destructor kills it before the next is tried.
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        // A candidate that does not exist fails the wait, and a failed import ends python with a
        // nonzero code, so both move on to the next one. The exit code means something only after
        // a normal exit.
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

void Stop(QProcess& process)
{
    // Lets TearDown call this for a process that was never started, as after a skipped SetUp or in
    // a test without the mock.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        // The second wait collects the killed process; QProcess would otherwise still count it as
        // running.
        process.kill();
        process.waitForFinished(5000);
    }
}

// A private bus daemon of the test's own, which knows no services and starts none; the logind
// template of python3-dbusmock joins it on request. The mock and the daemon end with the test.
class PrivateBus : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The front ends own an application object; QtDBus expects one.
        static int argc = 1;
        // QCoreApplication keeps references to argc and argv for its whole life, so they must
        // outlive this function; hence static.
        static char name[] = "PowerManagerTest";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            s_app = std::make_unique<QCoreApplication>(argc, argv);
    }

    // Before exit: QtDBus must still be there when the application object goes.
    static void TearDownTestSuite() { s_app.reset(); }

    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Static, so the probe, which may take up to 30 seconds per candidate, runs once per test
        // program; an empty result is kept as well.
        static const QString python = DbusmockPython();
        m_python = python;
        if (m_python.isEmpty())
            GTEST_SKIP() << "python3-dbusmock is not installed";

        // The path goes into XML text, where a directory such as "a&b" has to be written
        // "a&amp;b".
        const QString socket = QString::fromStdString(m_dir.File("bus")).toHtmlEscaped();
        const std::string config = m_dir.Write(
            "bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:path=" +
                socket.toStdString() +
                "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n");
        // With --nofork the daemon stays this process's child, so Stop can end it. Address output
        // goes to descriptor 1, the standard output read below.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + QString::fromStdString(config),
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000)) << "dbus-daemon did not start";
        // Output may arrive in pieces, so this waits for a whole line. If the daemon ends without
        // printing one, the wait fails, the address stays empty and the assertion shows the
        // daemon's error output.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty()) << m_daemon.readAllStandardError().toStdString();

        m_connection = QDBusConnection::connectToBus(m_address, m_connectionName);
        ASSERT_TRUE(m_connection.isConnected()) << m_connection.lastError().message().toStdString();
    }

    void TearDown() override
    {
        // Every test uses the same connection name, and connectToBus returns an existing
        // connection of that name. Without this the next test would get the one to the stopped
        // daemon.
        QDBusConnection::disconnectFromBus(m_connectionName);
        Stop(m_mock);
        Stop(m_daemon);
    }

    // Starts the logind template with its `parameters` (a JSON object) on the private bus and
    // waits until it owns logind's name.
    void StartLogind(const QString& parameters)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The mock is started with --system, so this variable is what leads it to the private bus
        // instead of the machine's system bus.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(m_python,
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                      QStringLiteral("--template"), QStringLiteral("logind"),
                      QStringLiteral("--parameters"), parameters});
        ASSERT_TRUE(m_mock.waitForStarted(10000));
        // A started process has not yet claimed its name, so the bus is polled every 50 ms for up
        // to 30 seconds. A failed assertion leaves only this function, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        const QDeadlineTimer deadline(30000);
        while (!m_connection.interface()->isServiceRegistered(kLogind)) {
            ASSERT_EQ(m_mock.state(), QProcess::Running)
                << "the mock ended: " << m_mock.readAllStandardError().toStdString();
            ASSERT_FALSE(deadline.hasExpired()) << "the mock never took " << kLogind.toStdString();
            QThread::msleep(50);
        }
    }

    QDBusMessage CallMock(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kLogind, kLogindPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        message.setArguments(arguments);
        return m_connection.call(message);
    }

    // Makes the mock's `method` of logind's manager interface fail with a D-Bus error.
    void MakeFail(const QString& method, const QString& inSignature, const QString& outSignature,
                  const QString& message)
    {
        // The mock takes the method body as Python source. The message lands inside a
        // single-quoted literal, so it must not contain an apostrophe.
        const QDBusMessage reply = CallMock(
            QStringLiteral("AddMethod"),
            {QStringLiteral("org.freedesktop.login1.Manager"), method, inSignature, outSignature,
             QStringLiteral("raise dbus.exceptions.DBusException('%1', "
                            "name='org.freedesktop.DBus.Error.AccessDenied')")
                 .arg(message)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The arguments of each PowerOff call the mock has logged, in order.
    std::vector<QVariantList> PowerOffCalls()
    {
        std::vector<QVariantList> calls;
        const QDBusMessage reply =
            CallMock(QStringLiteral("GetMethodCalls"), {QStringLiteral("PowerOff")});
        // ASSERT cannot be used in a function that returns a value, so a failed query is recorded
        // here and an empty list returned.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return calls;
        // The reply is an array of structures, which QtDBus hands over undecoded. Fields must be
        // read in order, so the time is taken out although it is not used.
        const QDBusArgument log = reply.arguments().constFirst().value<QDBusArgument>();
        log.beginArray();
        while (!log.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            log.beginStructure();
            log >> time >> arguments;
            log.endStructure();
            calls.push_back(arguments);
        }
        log.endArray();
        return calls;
    }

    static inline std::unique_ptr<QCoreApplication> s_app;
    // Declared before the processes and therefore destroyed after them.
    test::TempDir m_dir;
    QString m_python;
    QString m_address;
    const QString m_connectionName = QStringLiteral("pellumar-private-bus");
    // QDBusConnection has no default constructor; an empty name gives an unconnected object until
    // SetUp assigns the real one.
    QDBusConnection m_connection{QString()};
    QProcess m_daemon;
    QProcess m_mock;
};

struct CanPowerOffCase {
    const char* answer;
    bool accepted;
};

// PrivateBus already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PowerOffAnswer : public PrivateBus, public testing::WithParamInterface<CanPowerOffCase> {};

// logind's CanPowerOff answer decides whether PowerOff is asked at all; once asked, it goes
// exactly once and never interactively.
TEST_P(PowerOffAnswer, AsksOnlyWhenAllowed)
{
    const CanPowerOffCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{\"CanPowerOff\": \"%1\"}").arg(c.answer)));

    const PowerOffResult result = PowerManager(m_connection).PowerOff();

    EXPECT_EQ(result.accepted, c.accepted);
    EXPECT_EQ(result.error.empty(), c.accepted) << result.error;
    const std::vector<QVariantList> calls = PowerOffCalls();
    if (c.accepted) {
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].size(), 1);
        // The type is checked apart from the value because toBool also converts other types: an
        // integer 0 would pass as false.
        EXPECT_EQ(calls[0][0].metaType(), QMetaType::fromType<bool>());
        EXPECT_FALSE(calls[0][0].toBool()) << "PowerOff must not be interactive";
    } else {
        EXPECT_TRUE(calls.empty());
        // The raw answer must appear in the error, for example "logind: na".
        EXPECT_NE(result.error.find(std::string("logind: ") + c.answer), std::string::npos)
            << result.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Logind, PowerOffAnswer,
                         testing::Values(CanPowerOffCase{"yes", true},
                                         CanPowerOffCase{"challenge", true},
                                         CanPowerOffCase{"no", false},
                                         CanPowerOffCase{"na", false}),
                         [](const testing::TestParamInfo<CanPowerOffCase>& info) {
                             // The answers serve as test names, so a new one may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.answer);
                         });

// A refusal of PowerOff itself reaches the caller in logind's words.
TEST_F(PrivateBus, RefusedPowerOffReportsTheBusError)
{
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{}")));
    ASSERT_NO_FATAL_FAILURE(MakeFail(QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
                                     QStringLiteral("Shutdown is inhibited by Backup")));

    const PowerOffResult result = PowerManager(m_connection).PowerOff();

    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.error.find("Shutdown is inhibited by Backup"), std::string::npos)
        << result.error;
    // One logged call shows that the refusal came from PowerOff itself and was not followed by a
    // retry.
    EXPECT_EQ(PowerOffCalls().size(), 1u);
}

// CanPowerOff is only advice: when the query itself fails, PowerOff still decides.
TEST_F(PrivateBus, FailedQueryStillAsksPowerOff)
{
    ASSERT_NO_FATAL_FAILURE(StartLogind(QStringLiteral("{}")));
    ASSERT_NO_FATAL_FAILURE(MakeFail(QStringLiteral("CanPowerOff"), QString(), QStringLiteral("s"),
                                     QStringLiteral("query denied")));

    const PowerOffResult result = PowerManager(m_connection).PowerOff();

    EXPECT_TRUE(result.accepted) << result.error;
    EXPECT_EQ(PowerOffCalls().size(), 1u);
}

TEST_F(PrivateBus, NoLogindOnTheBus)
{
    // The mock is not started, so nobody owns logind's name and the error has to mention it.
    const PowerOffResult result = PowerManager(m_connection).PowerOff();

    EXPECT_FALSE(result.accepted);
    EXPECT_NE(result.error.find("org.freedesktop.login1"), std::string::npos) << result.error;
}

TEST(PowerManager, NoBusAtAll)
{
    const QString name = QStringLiteral("pellumar-no-bus");
    // A failed connect still returns an object, just an unconnected one, and that is what
    // PowerManager receives here.
    const QDBusConnection connection =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/pellumar-bus"), name);
    ASSERT_FALSE(connection.isConnected());

    const PowerOffResult result = PowerManager(connection).PowerOff();
    QDBusConnection::disconnectFromBus(name);

    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace pellumar
