#pragma once

#include <QDBusConnection>
#include <string>

namespace pellumar {

// The answer to one power-off request.
struct PowerOffResult {
    // True when logind accepted the request; the system is then on its way down.
    bool accepted = false;
    // Empty when accepted; otherwise why not, in the words of the D-Bus error where there was
    // one, ready to show to the user.
    std::string error;
};

// Asks systemd-logind (org.freedesktop.login1 on the system bus, or on the connection given) to
// power the computer off. Holds only the connection; copies share it.
//
// The request is not interactive: logind must not wait for a password dialog that nobody sees
// behind a batch that ran unattended, so a user who needs one gets a refusal with logind's
// reason instead. Shutdown inhibitors of other programs are honoured as logind decides; nothing
// forces them.
//
// Threads: any thread may call PowerOff, with or without a running event loop.
class PowerManager {
public:
    // Talks to the system bus.
    PowerManager();
    // Talks to `connection`, which tests point at a private bus.
    explicit PowerManager(const QDBusConnection& connection);

    // Asks CanPowerOff first and stops at a definite "no" or "na"; any other answer, and a
    // failed query, leave the decision to PowerOff(interactive = false). Blocks for each call
    // until logind answers, at most kTimeoutMs.
    // @retval accepted = true   logind took the request
    // @retval accepted = false  no bus, no logind, refused by CanPowerOff, or PowerOff failed;
    //                           `error` says which
    PowerOffResult PowerOff() const;

    // How long one call waits for logind's answer.
    static constexpr int kTimeoutMs = 15000;

private:
    QDBusConnection m_connection;
};

}  // namespace pellumar
