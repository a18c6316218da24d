#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/PrivateXServer.h"
#include "support/TestApp.h"

namespace pellumar::test {

// The base of a suite whose windows must be real X11 windows: the suite starts an Xvfb server
// of its own, Width x Height (with a window manager when asked and one is installed), and the
// application on it; every test skips when there is no server.
template <int Width, int Height, bool WithWindowManager = false>
class RealWindowSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new PrivateXServer(Width, Height);
        if (s_server->Display().empty())
            return;
        if (WithWindowManager)
            s_windowManager = s_server->StartWindowManager();
        setenv("DISPLAY", s_server->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        StartApplication();
    }
    static void TearDownTestSuite()
    {
        EndApplication();
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (QApplication::instance() == nullptr)
            GTEST_SKIP() << "no X server (Xvfb) to show the window on";
    }

    static inline PrivateXServer* s_server = nullptr;
    static inline bool s_windowManager = false;  // a window manager runs on s_server
};

}  // namespace pellumar::test
