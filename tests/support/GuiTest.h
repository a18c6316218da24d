#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace pellumar::test {

// A test suite with a QApplication (offscreen under ctest), made for the suite and destroyed
// after it, so that no application object outlives the tests.
class GuiTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "pellumar-test";
            static char* argv[] = {name, nullptr};
            s_app = new QApplication(argc, argv);
        }
    }

    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }

private:
    static inline QApplication* s_app = nullptr;
};

}  // namespace pellumar::test
