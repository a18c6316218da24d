#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace pellumar::test {

// Makes the process's QApplication when there is none (on the platform the environment
// names: offscreen under ctest). Suites whose fixture has another base call these two from
// their own SetUpTestSuite and TearDownTestSuite.
inline QApplication*& SuiteApplication()
{
    static QApplication* application = nullptr;
    return application;
}

inline void StartApplication()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "pellumar-test";
        static char* argv[] = {name, nullptr};
        SuiteApplication() = new QApplication(argc, argv);
    }
}

// Destroys the application StartApplication made, so that none outlives the tests.
inline void EndApplication()
{
    delete SuiteApplication();
    SuiteApplication() = nullptr;
}

// A test suite with a QApplication, made for the suite and destroyed after it.
class GuiTest : public testing::Test {
protected:
    static void SetUpTestSuite() { StartApplication(); }
    static void TearDownTestSuite() { EndApplication(); }
};

}  // namespace pellumar::test
