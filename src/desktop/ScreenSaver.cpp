#include "desktop/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariant>

#include "core/base/AppIdentity.h"

namespace pellumar {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kStandardPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kOlderPath = QStringLiteral("/ScreenSaver");

// The service is there but has no screen-saver object at the path asked.
bool NoSuchObject(const QDBusError& error)
{
    return error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::UnknownInterface;
}

// Gives `cookie` back to the object at `path`; no answer is expected or waited for.
void SendUnInhibit(const QDBusConnection& connection, const QString& path, uint cookie)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, path, kInterface, QStringLiteral("UnInhibit"));
    message.setArguments({QVariant::fromValue(cookie)});
    connection.send(message);
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent)
    : ScreenSaverInhibitor(QDBusConnection::sessionBus(), parent)
{
}

ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (m_state == State::Held) {
        SendUnInhibit(m_connection, m_path, m_cookie);
        return;
    }
    if (m_state != State::Asking || !m_watcher)
        return;
    // The answer outlives this object: a watcher of the application's gives its cookie back.
    QDBusPendingCallWatcher* watcher = m_watcher;
    disconnect(watcher, nullptr, this, nullptr);
    watcher->setParent(QCoreApplication::instance());
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [connection = m_connection, path = m_path](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError())
                    SendUnInhibit(connection, path, reply.value());
                finished->deleteLater();
            });
}

void ScreenSaverInhibitor::Inhibit()
{
    if (m_state == State::Asking) {
        m_releaseOnAnswer = false;
        return;
    }
    if (m_state == State::Held || !m_connection.isConnected())
        return;
    Ask(kStandardPath);
}

void ScreenSaverInhibitor::Release()
{
    if (m_state == State::Asking) {
        m_releaseOnAnswer = true;
        return;
    }
    if (m_state != State::Held)
        return;
    SendUnInhibit(m_connection, m_path, m_cookie);
    m_state = State::Idle;
    Q_EMIT HeldChanged(false);
}

void ScreenSaverInhibitor::Ask(const QString& path)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, path, kInterface, QStringLiteral("Inhibit"));
    message.setArguments({QString::fromUtf8(kPlainTitle.data(), qsizetype(kPlainTitle.size())),
                          QStringLiteral("Playing a file")});
    m_state = State::Asking;
    m_path = path;
    m_watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, kTimeoutMs), this);
    connect(m_watcher, &QDBusPendingCallWatcher::finished, this, &ScreenSaverInhibitor::OnAnswer);
}

void ScreenSaverInhibitor::OnAnswer(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    if (watcher != m_watcher)
        return;
    m_watcher = nullptr;

    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        if (!m_releaseOnAnswer && m_path == kStandardPath && NoSuchObject(reply.error())) {
            Ask(kOlderPath);
            return;
        }
        m_state = State::Idle;
        m_releaseOnAnswer = false;
        return;
    }

    if (m_releaseOnAnswer) {
        SendUnInhibit(m_connection, m_path, reply.value());
        m_state = State::Idle;
        m_releaseOnAnswer = false;
        return;
    }
    m_cookie = reply.value();
    m_state = State::Held;
    Q_EMIT HeldChanged(true);
}

}  // namespace pellumar
