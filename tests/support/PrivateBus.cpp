#include "support/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

namespace pellumar::test {

namespace {

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

QString DbusmockPython()
{
    for (const QString& candidate :
         {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

void PrivateBus::SetUpTestSuite()
{
    static int argc = 1;
    static char name[] = "pellumar-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        s_app = std::make_unique<QCoreApplication>(argc, argv);
}

void PrivateBus::TearDownTestSuite()
{
    s_app.reset();
}

void PrivateBus::SetUp()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    static const QString python = DbusmockPython();
    m_python = python;
    if (m_python.isEmpty())
        GTEST_SKIP() << "python3-dbusmock is not installed";

    m_daemon = std::make_unique<BusDaemon>();
    m_address = m_daemon->Address();
    ASSERT_FALSE(m_address.isEmpty()) << m_daemon->Problem().toStdString();

    m_connection = QDBusConnection::connectToBus(m_address, m_connectionName);
    ASSERT_TRUE(m_connection.isConnected()) << m_connection.lastError().message().toStdString();
}

void PrivateBus::TearDown()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    Stop(m_mock);
    m_daemon.reset();
}

void PrivateBus::StartTemplate(const QString& name, const QString& parameters,
                               const QString& service, const QString& path)
{
    m_path = path;
    StartAndWait({QStringLiteral("--system"), QStringLiteral("--template"), name,
                  QStringLiteral("--parameters"), parameters},
                 service);
}

void PrivateBus::StartMock(const QString& service, const QString& path, const QString& interface)
{
    m_path = path;
    StartAndWait({QStringLiteral("--session"), service, path, interface}, service);
}

void PrivateBus::StartAndWait(const QStringList& arguments, const QString& service)
{
    ASSERT_EQ(m_mock.state(), QProcess::NotRunning) << "one mock per test";
    m_service = service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_mock.setProcessEnvironment(env);
    m_mock.setStandardOutputFile(QProcess::nullDevice());
    m_mock.start(m_python,
                 QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    ASSERT_TRUE(m_mock.waitForStarted(10000));
    const QDeadlineTimer deadline(30000);
    while (!m_connection.interface()->isServiceRegistered(service)) {
        ASSERT_EQ(m_mock.state(), QProcess::Running)
            << "the mock ended: " << m_mock.readAllStandardError().toStdString();
        ASSERT_FALSE(deadline.hasExpired()) << "the mock never took " << service.toStdString();
        QThread::msleep(50);
    }
}

QDBusMessage PrivateBus::CallMock(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        m_service, m_path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    message.setArguments(arguments);
    return m_connection.call(message);
}

void PrivateBus::AddMethod(const QString& interface, const QString& method,
                           const QString& inSignature, const QString& outSignature,
                           const QString& code)
{
    const QDBusMessage reply =
        CallMock(QStringLiteral("AddMethod"), {interface, method, inSignature, outSignature, code});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

std::vector<QVariantList> PrivateBus::GetMethodCalls(const QString& method)
{
    std::vector<QVariantList> calls;
    const QDBusMessage reply = CallMock(QStringLiteral("GetMethodCalls"), {method});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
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

}  // namespace pellumar::test
