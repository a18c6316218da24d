#pragma once

#include <QProcess>
#include <string>

namespace pellumar::test {

// An Xvfb server of the test's own, on a display number of its own, 640x480 at 24 bits
// unless another size is asked. Display() is empty when Xvfb (or xwininfo, used to see that it
// answers) is not installed or would not start; tests then skip. The server ends with the
// object.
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

private:
    unsigned long Query(const char* pattern, int base) const;

    QProcess m_server;
    std::string m_display;
};

}  // namespace pellumar::test
