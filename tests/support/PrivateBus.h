#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "support/BusDaemon.h"

namespace pellumar::test {

// A python3 that can import dbusmock (the one on PATH may be a private interpreter without the
// Debian package), or empty.
QString DbusmockPython();

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns `done` at the end.
// The limit only keeps a broken test from hanging: no test depends on how fast anything is.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// A private bus daemon of the test's own, which knows no services and starts none; one
// python3-dbusmock process joins it on request, as a service of the system bus (a template) or
// as a plain mock object of the session bus. The mock and the daemon end with the test.
//
// SetUp skips the test when dbus-daemon or python3-dbusmock is missing.
class PrivateBus : public testing::Test {
protected:
    // QtDBus expects an application object; the suite makes one when there is none.
    static void SetUpTestSuite();
    // Before exit: QtDBus must still be there when the application object goes.
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Starts python3-dbusmock's template `name` with `parameters` (a JSON object) as if on the
    // system bus and waits until it owns `service`; CallMock then talks to `path`.
    void StartTemplate(const QString& name, const QString& parameters, const QString& service,
                       const QString& path);

    // Starts an empty mock object at `path` with main interface `interface` owning `service`
    // on the session bus and waits until it owns it; AddMethod gives it its methods.
    void StartMock(const QString& service, const QString& path, const QString& interface);

    // Calls `method` of the mock's org.freedesktop.DBus.Mock interface and returns the reply.
    QDBusMessage CallMock(const QString& method, const QVariantList& arguments);

    // Gives the mock object a method `method` of `interface` (empty: its main interface) with
    // the D-Bus signatures given; `code` is Python run on each call (`ret = 42` answers 42,
    // `raise dbus.exceptions.DBusException(...)` fails).
    void AddMethod(const QString& interface, const QString& method, const QString& inSignature,
                   const QString& outSignature, const QString& code);

    // The arguments of each call of `method` the mock object has logged, in order.
    std::vector<QVariantList> GetMethodCalls(const QString& method);

    // The connection to the private bus, for the class under test.
    const QDBusConnection& Connection() const { return m_connection; }

private:
    void StartAndWait(const QStringList& arguments, const QString& service);

    static inline std::unique_ptr<QCoreApplication> s_app;
    QString m_python;
    QString m_address;
    QString m_service;
    QString m_path;
    const QString m_connectionName = QStringLiteral("pellumar-private-bus");
    QDBusConnection m_connection{QString()};
    std::unique_ptr<BusDaemon> m_daemon;
    QProcess m_mock;
};

}  // namespace pellumar::test
