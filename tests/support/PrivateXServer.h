#pragma once

#include <QProcess>
#include <string>

namespace pellumar::test {

// An Xvfb server of the test's own, on a display number of its own that the server chose
// (no other server holds it), 640x480 at 24 bits unless another size is asked; made once it
// accepts clients. Display() is empty when Xvfb (or xwininfo, which the queries use) is not
// installed or would not start; tests then skip. The server ends with the object.
class PrivateXServer {
public:
    explicit PrivateXServer(int width = 640, int height = 480);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":<number>", or empty when there is no server.
    const std::string& Display() const { return m_display; }

    // The root window's id, and how many windows it holds now (0 when it cannot be asked).
    unsigned long Root() const;
    unsigned long Children() const;

    // Starts a window manager (openbox) on the server and waits until it manages the screen
    // (it names itself on the root window as EWMH asks). False when none is installed or it
    // did not come up; the server then runs without one. It ends before the server.
    bool StartWindowManager();

    // Waits until process `pid` has a window mapped on the server (one named by its
    // _NET_WM_PID, as Qt names its windows); false when none came within `timeoutMs` or
    // xdotool, which is asked, is not installed.
    bool WaitForWindowOf(qint64 pid, int timeoutMs) const;

    // What xprop says of `property` of `window`: "NAME(TYPE) = values" or "NAME:  not found.";
    // empty when xprop is not installed.
    std::string Property(unsigned long window, const std::string& property) const;

private:
    unsigned long Query(const char* pattern, int base) const;

    QProcess m_server;
    QProcess m_windowManager;
    std::string m_display;
};

}  // namespace pellumar::test
