#pragma once

#include <QProcess>
#include <QString>

#include "support/TempDir.h"

namespace pellumar::test {

// A D-Bus daemon of the test's own, listening on a socket in a temporary folder: a session bus
// whose configuration names no service folders, so it knows no services and starts none.
// Address() is empty when dbus-daemon is not installed or did not start (Problem() says why).
// The daemon ends with the object.
class BusDaemon {
public:
    BusDaemon();
    ~BusDaemon();
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    // "unix:path=...,guid=...", for DBUS_SESSION_BUS_ADDRESS; empty when there is no daemon.
    const QString& Address() const { return m_address; }
    const QString& Problem() const { return m_problem; }

private:
    TempDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
};

}  // namespace pellumar::test
