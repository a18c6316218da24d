#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace pellumar {

// Keeps the desktop's screen saver off while the player plays, through the freedesktop
// org.freedesktop.ScreenSaver service on the session bus (or on the connection given):
// Inhibit(application, reason) hands out a cookie, UnInhibit(cookie) gives the screen saver back.
//
// Every call is asynchronous, so the window never waits on the bus. A desktop without the
// service, a bus that cannot be reached and a refusal all end the same way: nothing is held and
// the player just plays; nothing is shown to the user.
//
// The standard object /org/freedesktop/ScreenSaver is asked first; when the service has no such
// object, /ScreenSaver (older desktops) is asked instead, and a cookie is always given back on
// the object that handed it out.
//
// Threads: create, call and destroy on the GUI thread; answers arrive through its event loop.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    // Talks to the session bus.
    explicit ScreenSaverInhibitor(QObject* parent = nullptr);
    // Talks to `connection`, which tests point at a private bus.
    explicit ScreenSaverInhibitor(const QDBusConnection& connection, QObject* parent = nullptr);
    // Gives a held cookie back without waiting for the answer; a cookie still being asked for is
    // given back when it arrives, even after this object is gone.
    ~ScreenSaverInhibitor() override;

    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Asks the service to keep the screen saver off. Does nothing while a cookie is held or being
    // asked for, except that it cancels a Release() that waits for that answer: the cookie is then
    // kept. HeldChanged(true) follows when the cookie arrives.
    void Inhibit();

    // Gives the held cookie back (HeldChanged(false) follows at once). While the answer to
    // Inhibit() is outstanding, the cookie is given back as soon as it arrives and is never
    // reported as held. Does nothing when nothing is held or asked for.
    void Release();

    // A cookie is held: the screen saver is off on our behalf.
    bool Held() const { return m_state == State::Held; }
    // An Inhibit() call waits for its answer.
    bool Pending() const { return m_state == State::Asking; }

    // How long one Inhibit call waits for the service's answer.
    static constexpr int kTimeoutMs = 25000;

Q_SIGNALS:
    // A cookie arrived and is kept (true), or the held cookie was given back (false).
    void HeldChanged(bool held);

private:
    enum class State { Idle, Asking, Held };

    void Ask(const QString& path);
    void OnAnswer(QDBusPendingCallWatcher* watcher);

    QDBusConnection m_connection;
    State m_state = State::Idle;
    // While asking: give the cookie back as soon as it arrives.
    bool m_releaseOnAnswer = false;
    // The object being asked, or the one that handed out the held cookie.
    QString m_path;
    uint m_cookie = 0;
    QDBusPendingCallWatcher* m_watcher = nullptr;
};

}  // namespace pellumar
