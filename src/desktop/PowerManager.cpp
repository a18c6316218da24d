#include "desktop/PowerManager.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace pellumar {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

QDBusMessage Call(const QDBusConnection& connection, const char* method,
                  const QVariantList& arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QLatin1String(method));
    message.setArguments(arguments);
    return connection.call(message, QDBus::Block, PowerManager::kTimeoutMs);
}

std::string ErrorText(const QDBusMessage& reply)
{
    QString text = reply.errorMessage();
    if (text.isEmpty())
        text = reply.errorName();
    if (text.isEmpty())
        text = QStringLiteral("no answer");
    return "The system did not accept the request to power off: " + text.toStdString();
}

}  // namespace

PowerManager::PowerManager() : m_connection(QDBusConnection::systemBus()) {}

PowerManager::PowerManager(const QDBusConnection& connection) : m_connection(connection) {}

PowerOffResult PowerManager::PowerOff() const
{
    PowerOffResult result;
    if (!m_connection.isConnected()) {
        const QString reason = m_connection.lastError().message();
        result.error = "Cannot reach the system bus to power off" +
                       (reason.isEmpty() ? std::string(".") : ": " + reason.toStdString());
        return result;
    }

    const QDBusMessage can = Call(m_connection, "CanPowerOff", {});
    if (can.type() == QDBusMessage::ReplyMessage && !can.arguments().isEmpty()) {
        const QString answer = can.arguments().constFirst().toString();
        if (answer == QLatin1String("no") || answer == QLatin1String("na")) {
            result.error = answer == QLatin1String("na")
                               ? "This system cannot be powered off from here (logind: na)."
                               : "This user may not power the system off (logind: no).";
            return result;
        }
    }

    const QDBusMessage reply = Call(m_connection, "PowerOff", {QVariant(false)});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        result.error = ErrorText(reply);
        return result;
    }
    result.accepted = true;
    return result;
}

}  // namespace pellumar
